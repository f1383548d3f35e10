#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/http/multipart.h"
#include "platform/http/url.h"

namespace vexa::platform::http {
namespace {

using ::testing::ElementsAre;

TEST(QueryEncoding, RoundTripsAndRefusesBadEscapes) {
  const auto parsed = ParseQuery("b=2&a=x+y%2Cz&&a=&c");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_THAT(parsed->at("a"), ElementsAre("x y,z", ""));
  EXPECT_THAT(parsed->at("c"), ElementsAre(""));
  EXPECT_EQ(EncodeQuery(*parsed), "a=x+y%2Cz&a=&b=2&c=");
  EXPECT_FALSE(ParseQuery("a=%g1").has_value());
  EXPECT_FALSE(ParseQuery("a=%1").has_value());
}

TEST(Multipart, BoundariesAreFreshEachTime) {
  const std::string a = NewMultipartBoundary();
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{60}"))) << a;
  EXPECT_NE(a, NewMultipartBoundary());
}

// The frame's lines around the parts: the first boundary line has no line break before it, a
// part without a type has no Content-Type line, and a body without parts is the closing line.
TEST(Multipart, FrameLaysOutBoundariesAndPartHeaders) {
  MultipartFrame frame;
  const std::string type = frame.ContentType();
  ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=")) << type;
  const std::string b = type.substr(type.find('=') + 1);
  std::string body;
  frame.BeginPart(body, R"(form-data; name="f"; filename="a.zip")", "application/zip");
  body += "ZIP";
  frame.BeginPart(body, R"(form-data; name="n")");
  body += "v";
  frame.End(body);
  EXPECT_EQ(body, "--" + b + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.zip\"\r\n" +
                      "Content-Type: application/zip\r\n\r\nZIP\r\n--" + b +
                      "\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nv\r\n--" + b + "--\r\n");

  MultipartFrame empty;
  std::string none;
  empty.End(none);
  EXPECT_EQ(none, "--" + empty.ContentType().substr(type.find('=') + 1) + "--\r\n");
}

}  // namespace
}  // namespace vexa::platform::http
