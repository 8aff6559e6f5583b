/*
 * Checks how the server addresses are built and guarded: the delivered values, the switch by brand
 * text, the overrides from the ini file, the filling of request parameters and the rule for which
 * hosts a URL may name. The addresses are static members of one class, so a test first writes its
 * settings or brand text, then calls LoadSettings, then reads the members. Because that state
 * outlives a test, the fixture clears the brand and loads again at the end.
 */
#include "VelServerUrlEx.h"

#include "Util.h"
#include "VelTest.h"

#include <gtest/gtest.h>

namespace {

class ServerUrlTest : public vel::testing::ProgramFolderTest {
protected:
    void TearDown() override
    {
        // The brand text is emptied before the reload below, since LoadSettings reads it and would
        // otherwise carry the switched mobile root into the next test.
        CUtil::UpdateMemoryValue(L"_VELCUSTVER", L"");
        ProgramFolderTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }
};

using U = CVelServerUrlEx;

} // namespace

TEST_F(ServerUrlTest, DeliveredValues)
{
    U::LoadSettings();
    EXPECT_EQ(CString(L"8080"), U::m_VELSERVER_URL_POINT);
    EXPECT_EQ(CString(L"80"), U::m_VELSERVER_MOB_PORT);
    EXPECT_EQ(CString(L"80"), U::m_VELCLOUD_URL_POINT);
    EXPECT_EQ(CString(L"http://") + U::m_VELSERVER_URL_ROOT_POST, U::m_VELSERVER_URL_ROOT_GET);
    EXPECT_EQ(CString(L"http://") + U::m_VELSERVER_URL_MOB_POST, U::m_VELSERVER_URL_MOB_GET);
    EXPECT_NE(U::m_VELSERVER_URL_ROOT_POST, U::m_VELSERVER_URL_MOB_POST);
    EXPECT_EQ(U::m_VELSERVER_URL_MOB_GET, U::m_VELCLOUD_ROOT_GET);
    EXPECT_EQ(CString(L"000"), U::m_VELSERVER_RESULT_OK);
    EXPECT_EQ(CString(L"002"), U::m_VELSERVER_RESULT_SERERR);
    EXPECT_EQ(CString(L"003"), U::m_VELSERVER_RESULT_FILENOTEXIST);
    EXPECT_EQ(CString(L"Error"), U::m_VELSERVER_RESULT_ERROR);
    ASSERT_NE(nullptr, U::hInstance);
}

TEST_F(ServerUrlTest, BrandSwitchMovesMobileAndBackupServers)
{
    U::LoadSettings();
    CString mainGet = U::m_VELSERVER_URL_ROOT_GET, mobGet = U::m_VELSERVER_URL_MOB_GET;
    // Near misses of the brand text: empty, lower case and with a trailing space. Each must leave
    // the mobile root alone, which shows that the comparison is exact.
    for (const wchar_t* other : {L"", L"tamwerik", L"TAMWERIK "}) {
        CUtil::CreateMemoryMapping(L"_VELCUSTVER", other);
        U::LoadSettings();
        EXPECT_EQ(mobGet, U::m_VELSERVER_URL_MOB_GET) << CString(other).ToUtf8();
    }
    CUtil::CreateMemoryMapping(L"_VELCUSTVER", L"TAMWERIK");
    U::LoadSettings();
    EXPECT_NE(mobGet, U::m_VELSERVER_URL_MOB_GET);
    EXPECT_EQ(U::m_VELSERVER_URL_MOB_GET, U::m_VELCLOUD_ROOT_GET);
    EXPECT_EQ(U::m_VELSERVER_URL_MOB_GET, U::m_VEL_WEB_HOMEPAGE);
    EXPECT_EQ(CString(L"http://") + U::m_VELCLOUD_ROOT_POST, U::m_VELCLOUD_ROOT_GET);
    // The main server keeps its root and port under the switched brand; the mobile root, the
    // backup root and the home page move together.
    EXPECT_EQ(mainGet, U::m_VELSERVER_URL_ROOT_GET);
    EXPECT_EQ(CString(L"8080"), U::m_VELSERVER_URL_POINT);
}

TEST_F(ServerUrlTest, SettingsPointTheSuiteAtOtherServers)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"10.0.0.5");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", L"9090");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CloudServerHost", L"backup.local");
    U::LoadSettings();
    EXPECT_EQ(CString(L"http://10.0.0.5"), U::m_VELSERVER_URL_ROOT_GET);
    EXPECT_EQ(CString(L"10.0.0.5"), U::m_VELSERVER_URL_ROOT_POST);
    EXPECT_EQ(CString(L"9090"), U::m_VELSERVER_URL_POINT);
    EXPECT_EQ(CString(L"backup.local"), U::m_VELCLOUD_ROOT_POST);
    // No CloudServerPort was written, so the backup server keeps port 80 although its host was
    // replaced.
    EXPECT_EQ(CString(L"80"), U::m_VELCLOUD_URL_POINT);
    // Form A: root, port, path, filled query.
    CString query, url;
    // The parameter text is itself a format with four %s places, filled in the order user name,
    // email, key, service code; upload= stays empty at the end.
    query.Format(U::m_VELSERVER_UPLOADHTMLPAGE_PARAM.GetString(), L"u", L"e", L"k", L"dunmk");
    url.Format(L"%s:%s%s%s", U::m_VELSERVER_URL_ROOT_GET.GetString(), U::m_VELSERVER_URL_POINT.GetString(),
               U::m_VELSERVER_UPLOADHTMLPAGE_METHOD.GetString(), query.GetString());
    EXPECT_EQ(CString(L"http://10.0.0.5:9090/cloudServer/sc/uploadHtml?userName=u&email=e&key=k&serviceCode=dunmk&upload="), url);
}

TEST(ServerUrl, FillParamFillsTextAndNumberPlacesAndRefusesBars)
{
    CString out;
    // Eight values fill eight places in order. The number place for ishost also takes its value as
    // text, here "1".
    ASSERT_TRUE(U::FillParam(out, U::m_VELCLIENT_WEBUPDATE_PARAM, {L"u", L"s", L"p", L"m", L"1", L"2024-01-01 10:00:00", L"b", L"c"}));
    EXPECT_EQ(CString(L"userName=u|shopName=s|password=p|machineCode=m|ishost=1|searchTime=2024-01-01 10:00:00|dbBaseVesion=b|dbCurVesion=c"), out);
    ASSERT_TRUE(U::FillParam(out, L"a=%s|b=%s", {L"100%s", L"x"})); // a filled value is not filled again
    EXPECT_EQ(CString(L"a=100%s|b=x"), out);
    // The bar separates fields, so the password "p|userName=admin" would add a second userName
    // field. FillParam refuses it and leaves the output empty instead of half filled.
    EXPECT_FALSE(U::FillParam(out, U::m_VELSERVER_LOGIN_PARAM, {L"u", L"p|userName=admin"}));
    EXPECT_TRUE(out.IsEmpty());
}

// A root may carry its scheme; files named by a reply come only from the
// configured hosts, and never over plain HTTP from a root set to https.
TEST_F(ServerUrlTest, ConfiguredHostRule)
{
    // The blanks around the value and the slash at its end are dropped, while the scheme and the
    // upper-case letters of the host are kept.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L" https://Shop.Example/ ");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"10.0.0.5");
    U::LoadSettings();
    EXPECT_EQ(CString(L"https://Shop.Example"), U::m_VELSERVER_URL_ROOT_GET);
    EXPECT_EQ(CString(L"Shop.Example"), U::m_VELSERVER_URL_ROOT_POST);
    EXPECT_EQ(CString(L"http://10.0.0.5"), U::m_VELSERVER_URL_MOB_GET);
    // The host is found without regard to case, and it counts as secure because its root was
    // written with https. The mobile root below has no scheme and so does not.
    EXPECT_TRUE(U::IsSecureHost(L"shop.example"));
    EXPECT_FALSE(U::IsSecureHost(L"10.0.0.5"));
    struct Case {
        const wchar_t* url;
        bool allowed;
    };
    const Case cases[] = {
        {L"https://shop.example:8443/dodirUV/f.zip", true},
        {L"HTTPS://SHOP.EXAMPLE/x", true},
        {L"http://shop.example/x", false}, // the root names https
        {L"http://10.0.0.5:81/app/a.zip", true},
        {L"https://10.0.0.5/app/a.zip", true},
        {L"http://mob.brenmora.com/x", true},     // the backup root as delivered
        {L"http://server.brenmora.com/x", false}, // the main root was moved
        {L"http://evil.example/x", false},
        {L"http://shop.example.evil.example/x", false},
        {L"http://evil.example/?h=10.0.0.5", false},
        {L"http://10.0.0.5@evil.example/x", false},
        {L"http://10.0.0.50/x", false},
        {L"ftp://10.0.0.5/x", false},
        {L"file:///etc/passwd", false},
        {L"10.0.0.5/x", false},
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.allowed, U::IsConfiguredHostUrl(c.url)) << CString(c.url).ToUtf8();
    // Addresses built from the "http://%s:%s" templates stay on TLS for that root.
    EXPECT_EQ(CString(L"https://Shop.Example:8080/a?b=1"), U::SecureUrl(L"http://Shop.Example:8080/a?b=1"));
    // Two addresses come back unchanged: this host is configured without https, and the next one
    // is not configured at all.
    EXPECT_EQ(CString(L"http://10.0.0.5:80/a"), U::SecureUrl(L"http://10.0.0.5:80/a"));
    EXPECT_EQ(CString(L"http://evil.example/a"), U::SecureUrl(L"http://evil.example/a"));
}
