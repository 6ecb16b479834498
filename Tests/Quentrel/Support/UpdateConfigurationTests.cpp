#include "Quentrel/Support/UpdateConfiguration.h"

#include <gtest/gtest.h>

#include "Quentrel/Support/URLComponents.h"
#include "Support/UpdateInfo.h"

using namespace quentrel;
using platform::PropertyDictionary;
using platform::PropertyValue;

namespace {

PropertyDictionary with(std::string key, std::optional<PropertyValue> value) {
    auto info = testsupport::validUpdateInfo();
    if (value)
        info[key] = *value;
    else
        info.erase(key);
    return info;
}

bool feedAccepted(const std::string& url) {
    return UpdateConfiguration::validated(with("SUFeedURL", PropertyValue(url))).has_value();
}

}  // namespace

TEST(UpdateConfiguration, ValidDictionaryGivesTheConfiguration) {
    auto configuration = UpdateConfiguration::validated(testsupport::validUpdateInfo());
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->feedURL, "https://updates.example.com/appcast.xml");
    ASSERT_EQ(configuration->publicKey.size(), 32u);
    EXPECT_EQ(configuration->publicKey[31], 31);
    EXPECT_EQ(configuration->channel, UpdateConfiguration::Channel::stable);
    EXPECT_EQ(UpdateConfiguration::validated(with("KavrinetUpdateChannel", PropertyValue("beta")))->channel,
              UpdateConfiguration::Channel::beta);
    EXPECT_FALSE(UpdateConfiguration::validated({}));
}

// One failing case for each rule, in the order of the checks.
TEST(UpdateConfiguration, EachRuleRefuses) {
    struct Row {
        const char* rule;
        const char* key;
        std::optional<PropertyValue> value;  // absent: the key is left out
    };
    const Row rows[] = {
        {"configured switch is a Boolean", "KavrinetUpdatesConfigured", PropertyValue(1)},
        {"automatic checks off", "SUEnableAutomaticChecks", PropertyValue(true)},
        {"automatic update off", "SUAutomaticallyUpdate", PropertyValue(0)},
        {"automatic updates not allowed", "SUAllowsAutomaticUpdates", std::nullopt},
        {"no system profiling", "SUEnableSystemProfiling", PropertyValue("NO")},
        {"verified before extraction", "SUVerifyUpdateBeforeExtraction", PropertyValue(false)},
        {"signed feed required", "SURequireSignedFeed", PropertyValue(1)},
        {"expiration is a number, not a Boolean", "SUSignedFeedFailureExpirationInterval", PropertyValue(false)},
        {"channel exactly stable or beta", "KavrinetUpdateChannel", PropertyValue("Stable")},
        {"feed is a string", "SUFeedURL", PropertyValue(7)},
        {"key decodes to 32 bytes", "SUPublicEDKey", PropertyValue("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==")},
    };
    for (const auto& row : rows) EXPECT_FALSE(UpdateConfiguration::validated(with(row.key, row.value))) << row.rule;
}

TEST(UpdateConfiguration, NumbersAndKeysInDetail) {
    for (PropertyValue zero : {PropertyValue(0), PropertyValue(0.0), PropertyValue(-0.0)})
        EXPECT_TRUE(UpdateConfiguration::validated(with("SUSignedFeedFailureExpirationInterval", zero)));
    EXPECT_FALSE(UpdateConfiguration::validated(with("SUSignedFeedFailureExpirationInterval", PropertyValue(0.5))));
    EXPECT_FALSE(UpdateConfiguration::validated(with("SUSignedFeedFailureExpirationInterval", PropertyValue("0"))));
    EXPECT_FALSE(UpdateConfiguration::validated(with("SUSignedFeedFailureExpirationInterval", std::nullopt)));

    for (const char* bad : {
             "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gIQ==",  // 33 bytes
             "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",       // padding missing
             "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\n",    // nothing is ignored
             "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwd Hh8=",
             "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh-_",      // URL-safe alphabet
         })
        EXPECT_FALSE(UpdateConfiguration::validated(with("SUPublicEDKey", PropertyValue(bad)))) << bad;
    EXPECT_FALSE(UpdateConfiguration::validated(with("SUPublicEDKey", PropertyValue(platform::Data(32, 1)))));
}

TEST(UpdateConfiguration, FeedAddressRules) {
    struct Row {
        const char* url;
        bool accepted;
    };
    const Row rows[] = {
        {"HTTPS://Updates.Example.COM:8443/feeds/appcast.xml", true},
        {"https://127.0.0.1/appcast.xml", true},
        {"https://localhost./appcast.xml", true},
        {"https://updates.example.com", true},
        {"https://updates.example.com:/x", true},
        {"http://updates.example.com/appcast.xml", false},
        {"ftp://updates.example.com/appcast.xml", false},
        {"//updates.example.com/appcast.xml", false},
        {"https://localhost/appcast.xml", false},
        {"https://LocalHost/appcast.xml", false},
        {"https://feed.localhost/appcast.xml", false},
        {"https://feed.LOCALHOST/appcast.xml", false},
        {"https://feed.local%68ost/appcast.xml", false},  // the host is judged decoded
        {"https://updates/appcast.xml", false},
        {"https:/updates.example.com/appcast.xml", false},
        {"https://user@updates.example.com/appcast.xml", false},
        {"https://user:secret@updates.example.com/appcast.xml", false},
        {"https://@updates.example.com/appcast.xml", false},
        {"https://updates.example.com/appcast.xml?channel=beta", false},
        {"https://updates.example.com/appcast.xml?", false},
        {"https://updates.example.com/appcast.xml#top", false},
        {"https://updates.example.com/appcast.xml#", false},
        {"https://updates.example.com/app cast.xml", false},
        {" https://updates.example.com/appcast.xml", false},
        {"https://updates.example.com/appcast.xml\n", false},
        {"https://updates.example.com/appcast\u00A0.xml", false},
        {"https://updates.example.com/appcast\u2028.xml", false},
        {"https://updates.example.com:44x/appcast.xml", false},
        {"https://updates.example.com/%zz", false},
        {"https://upd<ates.example.com/", false},
    };
    for (const auto& [url, accepted] : rows) EXPECT_EQ(feedAccepted(url), accepted) << url;
}

TEST(URLComponents, SplitsAsWritten) {
    auto c = URLComponents::parse("HTTPS://u:p@[2001:db8::1]:8443/a/b%20c?q=1&r#frag");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->scheme, "HTTPS");
    EXPECT_EQ(c->user, "u");
    EXPECT_EQ(c->password, "p");
    EXPECT_EQ(c->host, "2001:db8::1");
    EXPECT_EQ(c->port, "8443");
    EXPECT_EQ(c->path, "/a/b%20c");
    EXPECT_EQ(c->query, "q=1&r");
    EXPECT_EQ(c->fragment, "frag");

    auto relative = URLComponents::parse("docs/index.html");
    ASSERT_TRUE(relative);
    EXPECT_FALSE(relative->scheme || relative->host || relative->query);
    EXPECT_EQ(relative->path, "docs/index.html");

    auto empty = URLComponents::parse("https://a.example/?");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->query, "");
    EXPECT_FALSE(empty->fragment);

    for (const char* bad : {"1http://a.example/", "https://a.example/\x7F", "https://[zz::1]/", "https://a.example/%4",
                            "https://a.example/#a#b", "https://[::1]x/", "http s://a.example/"})
        EXPECT_FALSE(URLComponents::parse(bad)) << bad;
    URLComponents notText;
    notText.host = "%FF.example";
    EXPECT_FALSE(notText.decodedHost());
}
