// The host configuration records: loading once, typed and raw writes, the Cloud Foundry format
// version, token identities, and files that must never be overwritten.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "frame_fixtures.h"
#include "sdk/cirrane/models/repository.h"
#include "sdk/cirrane/models/token.h"
#include "support/temp_dir.h"

namespace vexa::sdk::cirrane::models {
namespace {

using nlohmann::json;
using vexa::testing::ReadFileText;
using vexa::testing::TempDir;

// A ReadWriter over <dir>/config.json and <dir>/.cf/config.json that records handler calls.
struct Store {
  // The members are destroyed in reverse order, so `rw` goes before the `errors` its handler
  // writes to and before the folder its files are in.
  TempDir dir;
  std::vector<Error> errors;
  std::unique_ptr<ReadWriter> rw;

  std::string hostFile() const { return dir.Path() + "/config.json"; }
  std::string cfFile() const { return dir.Path() + "/.cf/config.json"; }
  // Called after a test has written its starting files. The handler captures `this`, so a Store
  // must stay where it is once opened. The Cloud Foundry persistor comes first and the host one
  // second; swapping them would make each record use the other's file.
  void open() {
    rw = NewCoreConfigFromPersistor(NewDiskPersistor(cfFile()), NewDiskPersistor(hostFile()),
                                    [this](const Error& e) { errors.push_back(e); });
  }
  // Reads the file afresh on each call, so a test sees what was saved rather than what `rw` holds
  // in memory. The parse throws on text that is not JSON, which fails the test.
  json host() const { return json::parse(ReadFileText(hostFile())); }
  json cf() const { return json::parse(ReadFileText(cfFile())); }
};

// Encodes without padding. Bits gather in `buffer` and leave six at a time from the top; for "a"
// (0x61) the first six give 24, 'Y', and the two left over are shifted up to 16, 'Q', so the
// result is "YQ".
std::string base64URL(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  // The bytes are taken as unsigned, since a negative char would be sign-extended and overwrite
  // the bits already waiting in `buffer`.
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += alphabet[(buffer >> bits) & 63];
    }
  }
  // One or two input bytes beyond a multiple of three leave 2 or 4 bits, which are filled up with
  // zeros on the right to make a last character.
  if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 63];
  return out;
}

// Joins three pieces with dots, where only the middle one, the encoded claims, varies. The last
// piece is a fixed word, so these tests cover decoding and not signatures.
std::string tokenWith(const std::string& payload) { return "eyJhbGciOiJub25lIn0." + base64URL(payload) + ".sig"; }

TEST(HostRecord, OnlyLocaleKnownGivesEmptyEverythingElse) {
  Store s;
  s.dir.Write("config.json", R"({"Locale":"de_DE"})");
  s.open();
  EXPECT_EQ(s.rw->Locale(), "de_DE");
  EXPECT_EQ(s.rw->APIEndpoint(), "");
  EXPECT_EQ(s.rw->HTTPTimeout(), 0);
  EXPECT_TRUE(s.rw->LoginAt().IsZero());
  // This check has to come before IsLoggedIn, which turns to the Cloud Foundry record and may
  // bring its file into being.
  EXPECT_FALSE(std::filesystem::exists(s.cfFile())) << "the Cloud Foundry record was not needed";
  EXPECT_FALSE(s.rw->IsLoggedIn());  // asks the Cloud Foundry record too
  EXPECT_TRUE(s.errors.empty());
  EXPECT_EQ(ReadFileText(s.hostFile()), R"({"Locale":"de_DE"})") << "reading never writes";
}

TEST(HostRecord, MissingFileIsCreatedWithEveryKeyInOrder) {
  Store s;
  s.open();
  // The getter is what triggers loading, and so the creation of the file; opening the store is not
  // relied on for that.
  EXPECT_EQ(s.rw->Locale(), "");
  const std::string text = ReadFileText(s.hostFile());
  const auto keys = json::parse(text);
  std::vector<std::string> order;
  // The order is taken from an ordered_json, which keeps keys as they stand in the text. The plain
  // json in `keys` sorts them and would hide a wrong order.
  const auto ordered = nlohmann::ordered_json::parse(text);
  for (auto it = ordered.begin(); it != ordered.end(); ++it) order.push_back(it.key());
  const std::vector<std::string> want = {
      "APIEndpoint", "ConsoleEndpoint", "CloudType", "CloudName", "Region", "RegionID", "IAMEndpoint",
      "IAMToken", "IAMRefreshToken", "Account", "ResourceGroup", "LoginAt", "FerrowTargeted", "FerrowEnvID",
      "PluginRepos", "SSLDisabled", "Locale", "Trace", "ColorEnabled", "HTTPTimeout", "CLIInfoEndpoint",
      "CheckCLIVersionDisabled", "UsageStatsDisabled", "SDKVersion", "UpdateCheckInterval",
      "UpdateRetryCheckInterval", "UpdateNotificationInterval"};
  EXPECT_EQ(order, want);
  EXPECT_EQ(keys["LoginAt"], "0001-01-01T00:00:00Z");
  // The 21 characters cover the brace, the line break, the two-space indent and the first key with
  // its empty value, which pins the layout as well as the content.
  EXPECT_EQ(text.substr(0, 21), "{\n  \"APIEndpoint\": \"\"");
  EXPECT_NE(text.back(), '\n');
  // The skip ends the test here, so the mode check comes last and the checks above still count on
  // such file systems.
  if (!vexa::testing::KeepsAccessLists()) GTEST_SKIP() << "this file system does not keep access lists";
  EXPECT_EQ(vexa::testing::PermissionBits(s.hostFile()), 0600u);
}

// A typed write saves the known fields as a whole: "HostOnly" has no field to live in and is lost,
// "Locale" is carried over from the load, and the stored "0.0.9" gives way to the kit's own
// version.
TEST(HostRecord, TypedWriteDropsUnknownKeysAndStampsTheKitVersion) {
  Store s;
  s.dir.Write("config.json", R"({"Locale":"fr_FR","HostOnly":{"x":1},"SDKVersion":"0.0.9"})");
  s.open();
  s.rw->SetAPIEndpoint("https://api.example");
  const json host = s.host();
  EXPECT_FALSE(host.contains("HostOnly"));
  EXPECT_EQ(host["SDKVersion"], "0.3.0");
  EXPECT_EQ(host["Locale"], "fr_FR");
  EXPECT_EQ(host["APIEndpoint"], "https://api.example");
}

// A raw write changes one key in the object as it was read. No version is stamped and no defaults
// are added, so the whole text can be compared, including "Big", which must stay an integer and
// not turn into exponent form.
TEST(HostRecord, RawWriteKeepsUnknownKeysInAscendingOrder) {
  Store s;
  s.dir.Write("config.json", R"({"Locale":"fr_FR","HostOnly":{"x":1},"IAMToken":"old","Big":86400000000000})");
  s.open();
  s.rw->SetIAMToken("new");
  EXPECT_EQ(ReadFileText(s.hostFile()),
            "{\n  \"Big\": 86400000000000,\n  \"HostOnly\": {\n    \"x\": 1\n  },\n  \"IAMToken\": \"new\",\n"
            "  \"Locale\": \"fr_FR\"\n}");
  EXPECT_EQ(s.rw->IAMToken(), "new");
  // A second raw write through the same object must still know the unknown keys, not just the
  // first one after loading.
  s.rw->SetIAMRefreshToken("r");
  EXPECT_EQ(s.host()["HostOnly"], json({{"x", 1}}));
  EXPECT_EQ(s.host()["IAMRefreshToken"], "r");
}

// Once a typed write has replaced the object that was read, a later raw write builds on the typed
// fields. The dropped key must not come back, and fields never set, such as "LoginAt", appear with
// their zero values.
TEST(HostRecord, RawWriteAfterTypedWriteWritesTheTypedFields) {
  Store s;
  s.dir.Write("config.json", R"({"HostOnly":1})");
  s.open();
  s.rw->SetLocale("ja_JP");
  s.rw->SetIAMToken("t");
  const json host = s.host();
  EXPECT_FALSE(host.contains("HostOnly"));
  EXPECT_EQ(host["Locale"], "ja_JP");
  EXPECT_EQ(host["IAMToken"], "t");
  EXPECT_EQ(host["SDKVersion"], "0.3.0");
  EXPECT_EQ(host["LoginAt"], "0001-01-01T00:00:00Z");
}

TEST(HostRecord, BothRecordSettersWriteBothFiles) {
  Store s;
  s.open();
  s.rw->SetLocale("ko_KR");
  s.rw->SetTrace("true");
  EXPECT_EQ(s.host()["Locale"], "ko_KR");
  EXPECT_EQ(s.cf()["Locale"], "ko_KR");
  EXPECT_EQ(s.cf()["Trace"], "true");
  EXPECT_EQ(s.cf()["ConfigVersion"], 3);
  // A fresh Cloud Foundry file carries the defaults of a new record.
  EXPECT_EQ(s.cf()["UAAOAuthClient"], "cf");
  // The size is asserted first so that the element read below exists.
  ASSERT_EQ(s.cf()["PluginRepos"].size(), 1u);
  EXPECT_EQ(s.cf()["PluginRepos"][0]["Name"], "CF-Community");
}

TEST(HostRecord, FieldsRoundTripThroughTheFile) {
  Store s;
  s.open();
  // Seconds since 1970, nanoseconds and the zone offset in seconds. 1700000000 is 22:13:20 UTC,
  // shown as 23:13:20 with the offset of 3600, and 120000000 ns is shortened to ".12".
  Time login{1700000000, 120000000, 3600};
  s.rw->SetLoginAt(login);
  s.rw->SetAccount(Account{"g", "n", "o"});
  s.rw->SetRegion(Region{"mccp", "eu-de"});
  s.rw->SetResourceGroup(ResourceGroup{"rg", "default", "ACTIVE", true, "q"});
  s.rw->SetUpdateCheckInterval(std::chrono::hours(24));
  s.rw->SetHTTPTimeout(30);
  EXPECT_EQ(s.host()["LoginAt"], "2023-11-14T23:13:20.12+01:00");
  // Durations are stored in nanoseconds: 24 h is 86400 s, times 1000000000.
  EXPECT_EQ(s.host()["UpdateCheckInterval"], 86400000000000);
  EXPECT_EQ(s.host()["RegionID"], "mccp");

  // The second store has its own folder and receives just the file's text, so the values below can
  // come from nowhere but the saved JSON.
  Store again;
  again.dir.Write("config.json", ReadFileText(s.hostFile()));
  again.open();
  EXPECT_TRUE(again.rw->LoginAt() == login);
  EXPECT_EQ(again.rw->CurrentAccount(), (Account{"g", "n", "o"}));
  EXPECT_EQ(again.rw->CurrentRegion(), (Region{"mccp", "eu-de"}));
  EXPECT_TRUE(again.rw->HasTargetedRegion());
  EXPECT_TRUE(again.rw->HasTargetedResourceGroup());
  EXPECT_EQ(again.rw->UpdateCheckInterval(), std::chrono::hours(24));
  EXPECT_EQ(again.rw->HTTPTimeout(), 30);
}

// Names are matched without regard to case, both when looking up ("MyRepo" finds "myrepo") and
// when removing ("MYREPO").
TEST(HostRecord, PluginRepos) {
  Store s;
  s.dir.Write("config.json", R"({"PluginRepos":[{"Name":"myrepo","URL":"u1"},{"Name":"Other","URL":"u2"}]})");
  s.open();
  auto [repo, found] = s.rw->PluginRepo("MyRepo");
  EXPECT_TRUE(found);
  EXPECT_EQ(repo.URL, "u1");
  EXPECT_FALSE(s.rw->PluginRepo("none").second);

  s.rw->UnsetPluginRepo("nomatch");
  EXPECT_EQ(s.host()["PluginRepos"].size(), 2u);
  // The starting file had no "SDKVersion", so its presence is the sign that a typed write took
  // place.
  EXPECT_EQ(s.host()["SDKVersion"], "0.3.0") << "the file was saved although nothing matched";
  s.rw->UnsetPluginRepo("MYREPO");
  s.rw->SetPluginRepo(PluginRepo{"third", "u3"});
  const auto repos = s.rw->PluginRepos();
  ASSERT_EQ(repos.size(), 2u);
  // Removing closes the gap and adding appends, so "Other" moves to the front and "third" follows
  // it.
  EXPECT_EQ(repos[0].Name, "Other");
  EXPECT_EQ(repos[1].Name, "third");
}

TEST(HostRecord, ClearSessionAndUnsetAPI) {
  Store s;
  s.dir.Write("config.json",
              R"({"IAMToken":"t","APIEndpoint":"a","Region":"r","FerrowTargeted":true,"FerrowEnvID":"e",
                  "Account":{"GUID":"g"},"LoginAt":"2020-01-02T03:04:05Z","Locale":"de_DE"})");
  s.dir.Write(".cf/config.json", R"({"ConfigVersion":3,"Target":"t","APIVersion":"v","AccessToken":"x",
      "OrganizationFields":{"GUID":"o","Name":"org"}})");
  s.open();
  EXPECT_TRUE(s.rw->HasTargetedFerrow());
  EXPECT_TRUE(s.rw->CFConfig().HasTargetedOrganization());
  // Ends the session in both records: token, account and login time go from the host record, and
  // the organization from the Cloud Foundry one. Preferences such as the locale stay.
  s.rw->ClearSession();
  EXPECT_EQ(s.rw->IAMToken(), "");
  EXPECT_FALSE(s.rw->HasTargetedAccount());
  EXPECT_TRUE(s.rw->LoginAt().IsZero());
  EXPECT_FALSE(s.rw->IsLoggedIn());
  EXPECT_FALSE(s.rw->CFConfig().HasTargetedOrganization());
  EXPECT_EQ(s.rw->Locale(), "de_DE");
  // Clears the targets as well: the host's endpoint and Ferrow fields, and the Cloud Foundry
  // target, in memory and in both files.
  s.rw->UnsetAPI();
  EXPECT_EQ(s.rw->APIEndpoint(), "");
  EXPECT_EQ(s.rw->FerrowEnvID(), "");
  EXPECT_FALSE(s.rw->HasTargetedCF());
  EXPECT_EQ(s.host()["FerrowTargeted"], false);
  EXPECT_EQ(s.cf()["Target"], "");
}

// A record of version 2 is ignored as a whole, not field by field. Even "UAAOAuthClient" reads as
// empty, neither the stored "x" nor the "cf" that a newly created file gets.
TEST(CFRecord, OtherFormatVersionReadsAsEmpty) {
  Store s;
  s.dir.Write(".cf/config.json", R"({"ConfigVersion":2,"Target":"t","APIVersion":"v","UAAOAuthClient":"x"})");
  s.open();
  EXPECT_EQ(s.rw->CFConfig().APIEndpoint(), "");
  EXPECT_FALSE(s.rw->HasTargetedCF());
  // UAAOAuthClient is called on the concrete type here, so the reference is cast down; the
  // assertion stops the test if the object is of another type.
  auto* wrapper = dynamic_cast<cfConfigWrapper*>(&s.rw->CFConfig());
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->UAAOAuthClient(), "");
  // A token written now still leaves a file of the current version that reads back.
  s.rw->CFConfig().SetUAAToken("tok");
  EXPECT_EQ(s.cf()["ConfigVersion"], 3);
  Store again;
  again.dir.Write(".cf/config.json", ReadFileText(s.cfFile()));
  again.open();
  EXPECT_EQ(again.rw->CFConfig().UAAToken(), "tok");
}

TEST(CFRecord, RawTokenWriteKeepsUnknownKeys) {
  Store s;
  s.dir.Write(".cf/config.json", R"({"ConfigVersion":3,"Target":"t","Extra":[1],"RefreshToken":"r0"})");
  s.open();
  s.rw->CFConfig().SetUAARefreshToken("r1");
  // Compared as parsed JSON, so key order and spacing do not matter here; the untouched "Target"
  // and the unknown "Extra" must both survive.
  EXPECT_EQ(s.cf(), json::parse(R"({"ConfigVersion":3,"Extra":[1],"RefreshToken":"r1","Target":"t"})"));
  // This setter is a typed write, in contrast to the token setter above, so the unknown key goes.
  s.rw->CFConfig().SetAPIVersion("3.1");
  EXPECT_FALSE(s.cf().contains("Extra"));
  EXPECT_EQ(s.cf()["OrganizationFields"]["QuotaDefinition"].contains("guid"), false) << "empty guid left out";
}

// The cases range from broken syntax to valid JSON of the wrong shape, type or range. An empty
// file counts as undecodable too, unlike a missing one, which is created with defaults.
TEST(BadFiles, UndecodableFilesAreReportedAndLeftByteForByte) {
  struct Case {
    std::string file;
    std::string contents;
  } cases[] = {{"config.json", "{bad"},
               {"config.json", R"({"Locale": 5})"},
               {"config.json", R"({"LoginAt": "yesterday"})"},
               {"config.json", "[1,2]"},
               {"config.json", ""},
               {".cf/config.json", R"({"ConfigVersion":3,"AsyncTimeout":-1})"}};
  for (const auto& c : cases) {
    Store s;
    s.dir.Write(c.file, c.contents);
    s.open();
    if (c.file == "config.json") {
      s.rw->SetLocale("en_US");  // a write after a failed load must not replace the file
    } else {
      s.rw->CFConfig().SetUAAToken("x");
    }
    ASSERT_FALSE(s.errors.empty()) << c.contents;
    EXPECT_EQ(ReadFileText(s.dir.Path() + "/" + c.file), c.contents);
  }
}

TEST(BadFiles, DecodeErrorsGiveLineAndColumnButNeverTheTextRead) {
  struct Case {
    const char* name;
    std::string contents;
    std::string where;
  } cases[] = {
      {"cut inside a stored token", "{\n  \"IAMRefreshToken\": \"CANARY-REFRESH-TOKEN-abc",
       "line 2, column 47"},
      {"control character inside a token", "{\"IAMToken\": \"CANARY-TOKEN\n\"}",
       "line 2, column 0"},
      {"bad literal after a token", "{\"IAMToken\": \"CANARY-T\", \"x\": CANARY-LITERAL}",
       "line 1, column 31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store s;
    s.dir.Write("config.json", c.contents);
    s.open();
    // The read forces the load; it gives the empty default and must report the failure exactly
    // once.
    EXPECT_EQ(s.rw->Locale(), "");
    ASSERT_EQ(s.errors.size(), 1u);
    const std::string text = s.errors[0].Text();
    EXPECT_NE(text.find("parse error at " + c.where), std::string::npos) << text;
    // JSON parser messages usually quote the text last read, which here would be part of a token,
    // so the reported error must leave that text out.
    EXPECT_EQ(text.find("CANARY"), std::string::npos) << text;
    EXPECT_EQ(ReadFileText(s.hostFile()), c.contents);
  }
}

TEST(BadFiles, UnwritableConfigurationDirectoryIsReported) {
  Store s;
  // A regular file stands where a folder is needed, so creating the path fails for any user,
  // whereas removed write permission would not stop root.
  s.dir.Write("blocker", "not a folder");
  std::vector<Error> errors;
  auto rw = NewCoreConfigFromPersistor(NewDiskPersistor(s.dir.Path() + "/blocker/.cf/config.json"),
                                       NewDiskPersistor(s.dir.Path() + "/blocker/config.json"),
                                       [&errors](const Error& e) { errors.push_back(e); });
  EXPECT_EQ(rw->Locale(), "");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].Text().find("blocker"), std::string::npos) << errors[0].Text();
  EXPECT_EQ(ReadFileText(s.dir.Path() + "/blocker"), "not a folder");
}

// A token that cannot be decoded gives empty strings and false rather than an error. One bad claim
// voids the rest: with "exp" 1.5 the email is lost too. The display text is the email, or "sub"
// when there is none.
TEST(Tokens, IdentityDecoding) {
  struct Case {
    std::string name;
    std::string token;
    std::string email, displayText;
    bool serviceID;
  } cases[] = {
      {"two pieces", "a." + base64URL(R"({"email":"x@y"})"), "", "", false},
      {"service id", tokenWith(R"({"email":"svc@example.com","sub_type":"ServiceId"})"), "svc@example.com",
       "svc@example.com", true},
      {"user", tokenWith(R"({"email":"u@example.com","sub":"IBMid-1","sub_type":"User"})"), "u@example.com",
       "u@example.com", false},
      {"sub when no email", tokenWith(R"({"sub":"IBMid-2"})"), "", "IBMid-2", false},
      {"fractional exp", tokenWith(R"({"email":"a@b","exp":1.5})"), "", "", false},
      {"whole exp", tokenWith(R"({"email":"a@b","exp":1700000000,"iat":1699990000})"), "a@b", "a@b", false},
      {"padding is not base64url", "h." + base64URL(R"({"email":"a@b"})") + "==.s", "", "", false},
      {"standard alphabet", "h.+/.s", "", "", false},
      {"not an object", tokenWith("[1]"), "", "", false},
      {"wrong claim type", tokenWith(R"({"email":5})"), "", "", false},
      {"empty", "", "", "", false},
  };
  for (const auto& c : cases) {
    Store s;
    // The token goes in through the file, so the getters are tested along the same path as a
    // stored login.
    s.dir.Write("config.json", json{{"IAMToken", c.token}}.dump());
    s.open();
    EXPECT_EQ(s.rw->UserEmail(), c.email) << c.name;
    EXPECT_EQ(s.rw->UserDisplayText(), c.displayText) << c.name;
    EXPECT_EQ(s.rw->IsLoggedInWithServiceID(), c.serviceID) << c.name;
  }
}

// The account claims are nested and end up in `Accounts`; "exp" and "iat" are whole seconds since
// 1970. The Cloud Foundry token has its own decoder, which takes the user's name and id from other
// claims.
TEST(Tokens, ClaimsAndTimes) {
  const auto info = NewIAMTokenInfo(tokenWith(
      R"({"iam_id":"IBMid-9","account":{"bss":"acc","varn":"v1","valid":true},"exp":1700000000,"iat":86400})"));
  EXPECT_EQ(info.IAMID, "IBMid-9");
  EXPECT_EQ(info.Accounts.AccountID, "acc");
  EXPECT_EQ(info.Accounts.VarnAccountID, "v1");
  EXPECT_TRUE(info.Accounts.Valid);
  EXPECT_EQ(info.Expiry.seconds, 1700000000);
  EXPECT_EQ(info.IssueAt.seconds, 86400);
  const auto uaa = NewUAATokenInfo(tokenWith(R"({"user_name":"bob","user_id":"guid-1","email":"b@c"})"));
  EXPECT_EQ(uaa.Username, "bob");
  EXPECT_EQ(uaa.UserGUID, "guid-1");
}

// No host file is written, so there is no IAM token, and both the email and the logged-in state
// must come from the Cloud Foundry access token.
TEST(Tokens, UserEmailFallsBackToTheCloudFoundryToken) {
  Store s;
  s.dir.Write(".cf/config.json",
              json{{"ConfigVersion", 3}, {"AccessToken", tokenWith(R"({"email":"cf@x","user_name":"cfu"})")}}.dump());
  s.open();
  EXPECT_EQ(s.rw->UserEmail(), "cf@x");
  EXPECT_EQ(s.rw->CFConfig().Username(), "cfu");
  EXPECT_TRUE(s.rw->IsLoggedIn());
}

// February 29 passes in 2020 and fails in 2021, which is no leap year. The "T" and a zone are
// required, and offsets need not be whole hours.
TEST(Times, RFC3339) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {{"2020-02-29T23:59:59Z", true},      {"2021-02-29T00:00:00Z", false},
               {"2020-01-02T03:04:05.5-07:30", true}, {"2020-01-02 03:04:05Z", false},
               {"2020-01-02T03:04:05", false},        {"0001-01-01T00:00:00Z", true}};
  for (const auto& c : cases) {
    auto parsed = ParseRFC3339(c.text);
    // An assertion rather than an expectation, because the parsed value is dereferenced below.
    ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
    if (c.ok) {
      // Formatting must give back the same text, so the fraction and the original offset are kept
      // and not converted to UTC.
      EXPECT_EQ(FormatRFC3339(*parsed).value(), c.text);
    }
  }
  // The first instant of year 1 is the zero time, which the records write for a login that never
  // happened.
  EXPECT_TRUE(ParseRFC3339("0001-01-01T00:00:00Z")->IsZero());
}

}  // namespace
}  // namespace vexa::sdk::cirrane::models
