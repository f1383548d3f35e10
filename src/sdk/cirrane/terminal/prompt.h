// Prompts: questions on the terminal whose answers are converted into the caller's variable.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/result.h"

namespace vexa::sdk::cirrane::terminal {

// The input errors of prompts. Callers compare them with IsInputError.
inline const Error ErrInputEmpty("input is empty");
inline const Error ErrInputNotNumber("input is not a number");
inline const Error ErrInputNotFloatNumber("input is not a floating point number");
inline const Error ErrInputNotBool("input must be 'y', 'n', 'yes' or 'no'");
inline const Error ErrInputOutOfRange("input is out of range");

inline bool IsInputError(const Error& error, const Error& which) {
  return error.Text() == which.Text();
}

struct PromptOptions {
  bool Required = false;     // an empty answer is rejected
  bool HideInput = false;    // the answer is not echoed
  bool HideDefault = false;  // the current value is not shown in the question
  bool NoLoop = false;       // a rejected answer ends the prompt instead of asking again
  // Checks a non-empty answer before it is converted; an error rejects it.
  std::function<Result<void>(const std::string& answer)> ValidateFunc{};
};

// The value types a prompt can fill.
template <class T>
concept PromptScalar =
    !std::is_const_v<T> && !std::is_volatile_v<T> &&
    (std::same_as<T, bool> || std::same_as<T, std::string> || std::same_as<T, float> || std::same_as<T, double> ||
     (std::integral<T> && !std::same_as<T, char> && !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
      !std::same_as<T, char16_t> && !std::same_as<T, char32_t>));

// Where a prompt stores its answer: a reference to a bool, an integer of any width, a float, a
// double or a std::string, or a std::any holding one of those. A variable of any other type does
// not compile; a std::any holding another type is refused when the prompt runs.
class Destination {
 public:
  // A missing variable: the prompt fails with "invalid destination: nil".
  Destination(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <PromptScalar T>
  Destination(T& variable) : Destination(&variable) {}  // NOLINT(google-explicit-constructor)
  template <PromptScalar T>
  Destination(T* variable);                                // NOLINT(google-explicit-constructor)
  Destination(std::any& holder) : Destination(&holder) {}  // NOLINT(google-explicit-constructor)
  Destination(std::any* holder);                           // NOLINT(google-explicit-constructor)

 private:
  friend class Prompt;
  enum class Kind { kMissing, kBool, kString, kNumber, kHolder };

  Kind kind_ = Kind::kMissing;
  std::string typeName_;                  // for messages, e.g. "int64", "string"
  std::function<std::string()> current_;  // the current value as shown in a question
  std::function<bool()> currentBool_;
  // Converts a non-empty answer and stores it; fails with the input error.
  std::function<Result<void>(const std::string& answer)> assign_;
  std::any* holder_ = nullptr;

  // The destination of a holder's current content; kMissing with typeName_ set when the content
  // has no supported type.
  static Destination forHolderContent(std::any& holder);
};

// One question. A prompt with choices asks for the number of one entry and stores the entry's
// text; a prompt without asks for a single value.
class Prompt {
 public:
  Prompt(std::string message, std::vector<std::string> choices, PromptOptions options, std::istream& reader,
         std::ostream& writer);

  // Asks until an answer is accepted (or once with NoLoop) and stores it in the destination.
  [[nodiscard]] Result<void> Resolve(Destination destination);

  std::istream* Reader;  // where answers come from
  std::ostream* Writer;  // where questions and corrections go

 private:
  Result<void> resolveSingle(Destination& destination);
  Result<void> resolveChoice(Destination& destination);
  Result<std::string> singleQuestion(Destination& destination);
  // Writes the question and reads one answer.
  Result<std::string> read(const std::string& question);
  Result<std::string> readLine();
  bool inputIsConsole() const;
  void correct(const std::string& text);

  std::string message_;
  std::vector<std::string> choices_;
  PromptOptions options_;
};

namespace prompt_detail {

std::string TypeName(bool);
std::string TypeName(const std::string&);
std::string TypeName(float);
std::string TypeName(double);
std::string IntegerTypeName(bool isSigned, int bits);

std::string Show(bool value);
std::string Show(const std::string& value);
std::string Show(float value);
std::string Show(double value);
std::string Show(int64_t value);
std::string Show(uint64_t value);

Result<void> Convert(const std::string& answer, bool& out);
Result<void> Convert(const std::string& answer, std::string& out);
Result<void> Convert(const std::string& answer, float& out);
Result<void> Convert(const std::string& answer, double& out);
Result<int64_t> ParseSigned(const std::string& answer, int64_t min, int64_t max);
Result<uint64_t> ParseUnsigned(const std::string& answer, uint64_t max);

template <class T>
Result<void> Convert(const std::string& answer, T& out) requires(std::integral<T> && !std::same_as<T, bool>) {
  if constexpr (std::is_signed_v<T>) {
    auto value = ParseSigned(answer, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (!value) return std::unexpected(value.error());
    out = static_cast<T>(*value);
  } else {
    auto value = ParseUnsigned(answer, std::numeric_limits<T>::max());
    if (!value) return std::unexpected(value.error());
    out = static_cast<T>(*value);
  }
  return {};
}

template <class T>
std::string NameOf() {
  if constexpr (std::integral<T> && !std::same_as<T, bool>) {
    return IntegerTypeName(std::is_signed_v<T>, static_cast<int>(sizeof(T) * 8));
  } else {
    return TypeName(T{});
  }
}

template <class T>
std::string ShowValue(const T& value) {
  if constexpr (std::integral<T> && !std::same_as<T, bool>) {
    if constexpr (std::is_signed_v<T>) {
      return Show(static_cast<int64_t>(value));
    } else {
      return Show(static_cast<uint64_t>(value));
    }
  } else {
    return Show(value);
  }
}

}  // namespace prompt_detail

template <PromptScalar T>
Destination::Destination(T* variable) {
  if (variable == nullptr) return;
  typeName_ = prompt_detail::NameOf<T>();
  if constexpr (std::same_as<T, bool>) {
    kind_ = Kind::kBool;
    currentBool_ = [variable] { return *variable; };
  } else if constexpr (std::same_as<T, std::string>) {
    kind_ = Kind::kString;
  } else {
    kind_ = Kind::kNumber;
  }
  current_ = [variable] { return prompt_detail::ShowValue(*variable); };
  // Converted into a temporary first: a rejected answer leaves the variable as it was.
  assign_ = [variable](const std::string& answer) -> Result<void> {
    T value = *variable;
    if (auto ok = prompt_detail::Convert(answer, value); !ok) return ok;
    *variable = value;
    return {};
  };
}

}  // namespace vexa::sdk::cirrane::terminal
