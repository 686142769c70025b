#include "Foundation/KLURL.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kaleo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

std::string appended(std::string_view url, std::string_view path) {
  return KLURL::parse(url)->appendingPath(path).absoluteString();
}
std::string extensionOf(std::string_view url) { return KLURL::parse(url)->pathExtension(); }

TEST(KLURL, Components) {
  const auto url = KLURL::parse("HTTPS://user:pass@Example.com:8443/a%20b/c?x=1&y=%26#part");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "Example.com");
  EXPECT_EQ(url->path(), "/a%20b/c");
  EXPECT_EQ(url->query(), "x=1&y=%26");
  EXPECT_EQ(url->absoluteString(), "HTTPS://user:pass@Example.com:8443/a%20b/c?x=1&y=%26#part");
}

TEST(KLURL, SchemesOfApplications) {
  const auto url = KLURL::parse("kaleoapp://popupwindow?kl_popup_test=1");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "kaleoapp");
  EXPECT_EQ(url->host(), "popupwindow");
  EXPECT_EQ(url->path(), "");
  EXPECT_EQ(KLURL::parse("file:///tmp/x")->path(), "/tmp/x");
  EXPECT_EQ(KLURL::parse("app:///x")->host(), "");
  EXPECT_EQ(KLURL::parse("tel:123")->path(), "123");
  EXPECT_EQ(KLURL::parse("http://[::1]:80/")->host(), "[::1]");
}

TEST(KLURL, RefusesWhatIsNoAbsoluteURL) {
  for (const std::string_view text :
       {"", "x", "/a/b", "example.com/a", "://x", "1http://x", "ht tp://x", "http://", "http:///path", "http:x", "http://a b/",
        "http://a/ b", "http://a\n/", "http://host:port/", "http://[::1/", "https://?x"}) {
    EXPECT_FALSE(KLURL::parse(text)) << text;
  }
  EXPECT_FALSE(KLURL::parse(std::string_view("http://a\0b/", 11)));
}

TEST(KLURL, QueryItems) {
  EXPECT_THAT(KLURL::parse("a://b?x=1&y&z=&x=%3D+%e4%bd%a0&%78=a=b")->queryItems(),
              ElementsAre(Pair("x", "1"), Pair("y", std::nullopt), Pair("z", ""), Pair("x", "=+你"), Pair("x", "a=b")));
  EXPECT_THAT(KLURL::parse("a://b")->queryItems(), IsEmpty());
  EXPECT_THAT(KLURL::parse("a://b?")->queryItems(), IsEmpty());
}

TEST(KLURL, AppendedPathsHaveOneSlashBetween) {
  EXPECT_EQ(appended("http://h", "klo/x"), "http://h/klo/x");
  EXPECT_EQ(appended("http://h/", "/klo/x"), "http://h/klo/x");
  EXPECT_EQ(appended("http://h/api//?q=a/b#f", "klo/x"), "http://h/api/klo/x?q=a/b#f");
  EXPECT_EQ(appended("http://h?q", "klo/"), "http://h/klo/?q");
  EXPECT_EQ(appended("http://h/a", ""), "http://h/a");
  EXPECT_EQ(KLURL::parse("http://h/a?q")->appendingPath("b").path(), "/a/b");
}

TEST(KLURL, AppendedPathsAreEncodedAndStayBelow) {
  EXPECT_EQ(appended("http://h/a", "b c/d?e#f%20"), "http://h/a/b%20c/d%3Fe%23f%2520");
  EXPECT_EQ(appended("http://h/a", "../b/./.."), "http://h/a/%252E%252E/b/%252E/%252E%252E");
  EXPECT_EQ(appended("http://h/a", "%2E%2E"), "http://h/a/%252E%252E");
  EXPECT_EQ(appended("http://h/a", "...x"), "http://h/a/...x");
  EXPECT_EQ(KLURL::parse("http://h/a")->appendingPathComponent("b/../c").path(), "/a/b%2F..%2Fc");
  EXPECT_EQ(KLURL::parse("http://h/a")->appendingPathComponent("..").path(), "/a/%252E%252E");
}

TEST(KLURL, PathExtension) {
  EXPECT_EQ(extensionOf("http://h.com/a.b/c.gif?x=y.png"), "gif");
  EXPECT_EQ(extensionOf("http://h.com"), "");
  EXPECT_EQ(extensionOf("http://h/a.b/c"), "");
  EXPECT_EQ(extensionOf("http://h/.hidden"), "");
  EXPECT_EQ(extensionOf("http://h/a.tar.gz/"), "gz");
  EXPECT_EQ(extensionOf("http://h/a."), "");
}

TEST(PercentEncoding, ThereAndBack) {
  EXPECT_EQ(KLPercentEncode("aZ09 -_&é", "-_"), "aZ09%20-_%26%C3%A9");
  EXPECT_EQ(KLPercentEncode("", ""), "");
  EXPECT_EQ(KLPercentDecode("a%20b%c3%A9"), "a bé");
  for (const char* untouched : {"%", "100%", "%2", "%zz", "%2g", "%%"}) EXPECT_EQ(KLPercentDecode(untouched), untouched);
  EXPECT_EQ(KLPercentDecode("%%41"), "%A");
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(KLPercentDecode(KLPercentEncode(all, "")), all);
}

}  // namespace
}  // namespace kaleo
