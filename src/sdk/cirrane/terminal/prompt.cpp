/*
 * Asks questions on an output stream, reads answers line by line and stores them, converted, in
 * the caller's variable. Resolve takes either the numbered-choice path or the single-value path;
 * both repeat reading, checking and correcting until an answer is accepted, while a failed read
 * ends the prompt at once. Storing goes through the closures of a Destination, which call the
 * Convert overloads here and write only after a successful conversion. A std::any is first
 * exchanged for a destination of its content's type, and only the single-value path does that.
 */
#include "sdk/cirrane/terminal/prompt.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <typeindex>
#include <unordered_map>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "platform/os/console_input.h"
#include "platform/text/text.h"
#include "sdk/cirrane/terminal/colors.h"
#include "sdk/i18n/i18n.h"

namespace vexa::sdk::cirrane::terminal {
namespace prompt_detail {
namespace {

// The shortest text that reads back as the same number, in plain notation for exponents from
// -4 to 20 and in exponent notation otherwise (1e+21, 1e-05).
template <class F>
std::string showFloat(F value) {
  // NaN and infinity are handled first because their to_chars text has no "e" for the exponent
  // search below to find.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char buffer[64];
  const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string text(buffer, scientific.ptr);
  const auto e = text.find('e');
  // The std::string copy supplies the terminator atoi needs, which to_chars does not write. For
  // 1500 the text is "1.5e+03", atoi reads 3, and the fixed form "1500" is returned.
  const int exponent = std::atoi(text.c_str() + e + 1);
  if (exponent < -4 || exponent >= 21) return text;
  const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, fixed.ptr);
}

// Drops the one "+" that an answer may start with (from_chars takes only a "-"). False when
// nothing is left or another sign follows, which from_chars would otherwise read as the sign.
bool dropPlusSign(std::string_view& text) {
  if (!text.starts_with('+')) return !text.empty();
  text.remove_prefix(1);
  return !text.empty() && text.front() != '+' && text.front() != '-';
}

}  // namespace

std::string TypeName(bool) {
  return "bool";
}
std::string TypeName(const std::string&) {
  return "string";
}
std::string TypeName(float) {
  return "float32";
}
std::string TypeName(double) {
  return "float64";
}
std::string IntegerTypeName(bool isSigned, int bits) {
  return (isSigned ? "int" : "uint") + std::to_string(bits);
}

std::string Show(bool value) {
  return value ? "true" : "false";
}
std::string Show(const std::string& value) {
  return value;
}
std::string Show(float value) {
  return showFloat(value);
}
std::string Show(double value) {
  return showFloat(value);
}
std::string Show(int64_t value) {
  return std::to_string(value);
}
std::string Show(uint64_t value) {
  return std::to_string(value);
}

Result<void> Convert(const std::string& answer, bool& out) {
  // Lower-casing makes "Y" and "YES" count as well; any other word is refused and leaves the
  // variable untouched.
  const std::string lower = platform::text::ToLower(answer);
  if (lower == "y" || lower == "yes") {
    out = true;
  } else if (lower == "n" || lower == "no") {
    out = false;
  } else {
    return std::unexpected(ErrInputNotBool);
  }
  return {};
}

Result<void> Convert(const std::string& answer, std::string& out) {
  out = answer;
  return {};
}

Result<void> Convert(const std::string& answer, double& out) {
  std::string_view text = answer;
  if (!dropPlusSign(text)) return std::unexpected(ErrInputNotFloatNumber);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing end with the end of the text refuses trailing characters, as in "1.5x". A number
  // beyond the range of double, such as 1e999, gives the same error.
  if (ec != std::errc() || end != text.data() + text.size()) return std::unexpected(ErrInputNotFloatNumber);
  out = value;
  return {};
}

Result<void> Convert(const std::string& answer, float& out) {
  double value = 0;
  // Parsing as double first lets 1e39 be recognised as too large for a float; an infinity that was
  // typed as such passes the finite test and is stored.
  if (auto ok = Convert(answer, value); !ok) return ok;
  // A number too large for the variable is refused rather than stored as infinity.
  if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
    return std::unexpected(ErrInputOutOfRange);
  }
  out = static_cast<float>(value);
  return {};
}

Result<int64_t> ParseSigned(const std::string& answer, int64_t min, int64_t max) {
  std::string_view text = answer;
  if (!dropPlusSign(text)) return std::unexpected(ErrInputNotNumber);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too long for int64_t fails here as not a number; one that fits it but not the
  // caller's range, such as 200 for a signed 8-bit variable, is reported as out of range below.
  if (ec != std::errc() || end != text.data() + text.size()) return std::unexpected(ErrInputNotNumber);
  // A number that does not fit the variable is refused rather than cut to its width.
  if (value < min || value > max) return std::unexpected(ErrInputOutOfRange);
  return value;
}

Result<uint64_t> ParseUnsigned(const std::string& answer, uint64_t max) {
  uint64_t value = 0;
  // No sign is accepted here: "-1" and "+5" both end as ErrInputNotNumber.
  const auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), value);
  if (answer.empty() || ec != std::errc() || end != answer.data() + answer.size()) {
    return std::unexpected(ErrInputNotNumber);
  }
  if (value > max) return std::unexpected(ErrInputOutOfRange);
  return value;
}

}  // namespace prompt_detail

namespace {

// The readable name of a type held in a std::any, for messages.
std::string demangle(const std::type_info& type) {
#if defined(__GNUG__)
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, so std::free is the deleter. When it fails, the raw
  // type name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status == 0 && name) return name.get();
#endif
  return type.name();
}

// The result points into the holder, so the std::any must stay alive and keep its content type
// while the destination is in use.
template <class T>
Destination holderDestination(std::any& holder) {
  // A pointer to the held value: any_cast of a pointer does not throw.
  return Destination(std::any_cast<T>(&holder));
}

using HolderFactory = Destination (*)(std::any&);

// The lookup is by exact type, so long and long long need separate entries even where they have
// the same width. A type missing here is refused at run time.
const std::unordered_map<std::type_index, HolderFactory>& holderFactories() {
  static const std::unordered_map<std::type_index, HolderFactory> factories = {
      {typeid(bool), &holderDestination<bool>},
      {typeid(std::string), &holderDestination<std::string>},
      {typeid(float), &holderDestination<float>},
      {typeid(double), &holderDestination<double>},
      {typeid(signed char), &holderDestination<signed char>},
      {typeid(short), &holderDestination<short>},
      {typeid(int), &holderDestination<int>},
      {typeid(long), &holderDestination<long>},
      {typeid(long long), &holderDestination<long long>},
      {typeid(unsigned char), &holderDestination<unsigned char>},
      {typeid(unsigned short), &holderDestination<unsigned short>},
      {typeid(unsigned int), &holderDestination<unsigned int>},
      {typeid(unsigned long), &holderDestination<unsigned long>},
      {typeid(unsigned long long), &holderDestination<unsigned long long>},
  };
  return factories;
}

}  // namespace

Destination::Destination(std::any* holder) {
  if (holder == nullptr) return;
  // A holder destination has no current_ or assign_ closure; singleQuestion must replace it before
  // either is called. A null holder stays kMissing.
  kind_ = Kind::kHolder;
  typeName_ = "std::any";
  holder_ = holder;
}

Destination Destination::forHolderContent(std::any& holder) {
  const auto& factories = holderFactories();
  // The content's own destination: it converts into a new value of the content's type and
  // stores it only when the answer is accepted.
  if (const auto it = factories.find(std::type_index(holder.type())); it != factories.end()) {
    return it->second(holder);
  }
  // An empty std::any reports the type void, which is not in the table, so it arrives here too and
  // is named "<nil>".
  Destination unknown(nullptr);
  unknown.typeName_ = holder.has_value() ? demangle(holder.type()) : "<nil>";
  return unknown;
}

// The streams are kept as pointers and not owned, so both must outlive the prompt.
Prompt::Prompt(std::string message, std::vector<std::string> choices, PromptOptions options, std::istream& reader,
               std::ostream& writer)
    : Reader(&reader),
      Writer(&writer),
      message_(std::move(message)),
      choices_(std::move(choices)),
      options_(std::move(options)) {}

Result<void> Prompt::Resolve(Destination destination) {
  if (!choices_.empty()) return resolveChoice(destination);
  return resolveSingle(destination);
}

// Besides building the question, this validates the destination and replaces a holder with its
// content's destination, so it has to run before assign_ is used.
Result<std::string> Prompt::singleQuestion(Destination& destination) {
  std::string check;
  if (destination.kind_ == Destination::Kind::kMissing) {
    check = "invalid destination: nil";
  } else if (destination.kind_ == Destination::Kind::kHolder) {
    Destination content = Destination::forHolderContent(*destination.holder_);
    if (content.kind_ == Destination::Kind::kMissing) {
      check = "invalid destination: pointer to an interface of an unknown type " + content.typeName_;
    } else {
      destination = std::move(content);
    }
  }
  if (!check.empty()) return Fail(message_ + " (" + check + ")");

  // Tested only after the destination checks, so hiding the default neither skips the refusal of a
  // bad destination nor the replacement of a holder.
  if (options_.HideDefault) return message_;
  if (destination.kind_ == Destination::Kind::kBool) {
    if (options_.Required) return message_ + " [y/n]";
    // The capital letter marks what an empty answer keeps: a variable that is true gives "[Y/n]".
    return message_ + (destination.currentBool_() ? " [Y/n]" : " [y/N]");
  }
  if (!options_.Required) return message_ + " (" + destination.current_() + ")";
  return message_;
}

Result<void> Prompt::resolveSingle(Destination& destination) {
  auto question = singleQuestion(destination);
  if (!question) return std::unexpected(question.error());
  for (;;) {
    auto answer = read(*question);
    // A failed read returns even without NoLoop; asking again on an ended input would never
    // finish.
    if (!answer) return Fail(i18n::T("Could not read from input: ") + answer.error().Text());
    Result<void> outcome;
    // An empty answer that is not required leaves outcome successful, so the variable keeps its
    // value and ValidateFunc is not called.
    if (!answer->empty()) {
      if (options_.ValidateFunc) outcome = options_.ValidateFunc(*answer);
      if (outcome) outcome = destination.assign_(*answer);
    } else if (options_.Required) {
      outcome = std::unexpected(ErrInputEmpty);
    }
    if (outcome) return {};
    if (options_.NoLoop) return outcome;

    const Error& error = outcome.error();
    // Errors are matched by their text. Out-of-range errors and those of ValidateFunc with a text
    // of their own reach the last branch, which shows that text.
    if (IsInputError(error, ErrInputEmpty)) {
      correct(i18n::T("Please enter value."));
    } else if (IsInputError(error, ErrInputNotNumber)) {
      correct(i18n::T("Please enter a valid number."));
    } else if (IsInputError(error, ErrInputNotFloatNumber)) {
      correct(i18n::T("Please enter a valid floating number."));
    } else if (IsInputError(error, ErrInputNotBool)) {
      correct(i18n::T("Please enter 'y', 'n', 'yes' or 'no'."));
    } else {
      correct(error.Text());
    }
  }
}

Result<void> Prompt::resolveChoice(Destination& destination) {
  // Choices are stored as text, so only a string variable is accepted; a std::any is refused even
  // when it holds a string, since it is not unwrapped on this path.
  if (destination.kind_ != Destination::Kind::kString) {
    const std::string typeName = destination.kind_ == Destination::Kind::kMissing ? "nil" : destination.typeName_;
    return Fail(message_ + " (unsupported destination type: " + typeName + ")");
  }
  std::string question = message_;
  for (size_t i = 0; i < choices_.size(); ++i) question += "\n" + std::to_string(i + 1) + ". " + choices_[i];
  question += i18n::T("\nEnter a number");
  if (!options_.HideDefault && !options_.Required) {
    const std::string current = destination.current_();
    std::string number;
    for (size_t i = 0; i < choices_.size(); ++i) {
      // With choices "a" and "b" and a current value of "b", the question ends in "(2)". Among
      // equal entries the last number wins, and a value that is not in the list shows as "()".
      if (choices_[i] == current) number = std::to_string(i + 1);
    }
    question += " (" + number + ")";
  }

  for (;;) {
    auto answer = read(question);
    if (!answer) return Fail(i18n::T("Could not read from input: ") + answer.error().Text());
    Result<void> outcome;
    std::optional<size_t> chosen;
    if (!answer->empty()) {
      // The full int64_t range is passed so that the limits are tested below against the number of
      // choices.
      auto number =
          prompt_detail::ParseSigned(*answer, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
      if (!number) {
        outcome = std::unexpected(ErrInputNotNumber);
      } else if (*number < 1 || static_cast<uint64_t>(*number) > choices_.size()) {
        outcome = std::unexpected(ErrInputOutOfRange);
      } else {
        chosen = static_cast<size_t>(*number - 1);
      }
    } else if (options_.Required) {
      outcome = std::unexpected(ErrInputEmpty);
    }
    if (outcome) {
      // An accepted empty answer has no chosen entry, so nothing is stored and the current value
      // stays.
      if (chosen) {
        if (auto stored = destination.assign_(choices_[*chosen]); !stored) return stored;
      }
      return {};
    }
    if (options_.NoLoop) return outcome;
    correct(i18n::T("Please enter a number between 1 to {{.Count}}.", static_cast<int64_t>(choices_.size())));
  }
}

void Prompt::correct(const std::string& text) {
  *Writer << FailureColor(text) << '\n';
  Writer->flush();
}

bool Prompt::inputIsConsole() const {
  // Only std::cin itself can count as the console; a prompt given another stream reads from that
  // stream even when standard input is a terminal.
  return Reader == &std::cin && platform::os::StdinIsConsole();
}

Result<std::string> Prompt::read(const std::string& question) {
  *Writer << question << ' ' << PromptColor(">") << ' ';
  // Without the flush the question could still sit in the buffer while the read waits for an
  // answer.
  Writer->flush();
  const bool console = inputIsConsole();
  if (options_.HideInput) {
    auto answer = console ? platform::os::ReadConsoleLineNoEcho() : readLine();
    *Writer << '\n';
    // The line break is written even when the read failed, so later output starts on a new line. A
    // hidden answer is never copied to Writer.
    Writer->flush();
    return answer;
  }
  Result<std::string> answer;
  if constexpr (platform::os::kConsoleNeedsItsOwnReads) {
    // The console shows what is typed, and its own read gives it as UTF-8 whatever its code page.
    if (console) {
      answer = platform::os::ReadConsoleLine();
      // Trimmed as in readLine, so both ways of reading hand on answers in the same form.
      if (answer) *answer = std::string(platform::text::TrimSpace(*answer));
      return answer;
    }
  }
  answer = readLine();
  if (answer && !console) {
    // Input from a pipe or file is not shown by the terminal: the transcript shows it instead.
    *Writer << *answer << '\n';
    Writer->flush();
  }
  return answer;
}

Result<std::string> Prompt::readLine() {
  std::string line;
  for (;;) {
    // Reading stops right after the line feed, which leaves the following lines in the stream for
    // later prompts.
    char byte = 0;
    if (!Reader->get(byte)) {
      // A line without its line feed is not an answer: the input ended while it was typed.
      if (Reader->eof()) return Fail(platform::os::kEndOfInput);
      return Fail("read error");
    }
    if (byte == '\n') break;
    line += byte;
  }
  return std::string(platform::text::TrimSpace(line));
}

}  // namespace vexa::sdk::cirrane::terminal
