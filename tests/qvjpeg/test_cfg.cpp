/* The plug-ins' settings store: the registry, the INI fallback and what it writes back, the
   protected password, and the old platform's layout. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "cfg.h"

namespace {

// Serves both as the registry key below Software\MorvaneImaging and as the INI file's name. kKey
// spells the same names out, so the three constants must change together.
const char kApp[] = "QvjCfgTest";
const char kSection[] = "Sect";
const char kKey[] = "Software\\MorvaneImaging\\QvjCfgTest\\Sect";

// Windows looks for an INI file named without a path in the Windows directory. The name is used as
// it stands, with no extension added.
std::string IniPath()
{
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof(dir));
  return std::string(dir) + "\\" + kApp;
}

/* A clean registry and INI file for each test */
class Cfg : public testing::Test {
protected:
  // The platform is put back first, because it decides which registry layout CFG_DeleteApp works
  // on. The call with only NULLs before the file name flushes Windows' cached copy of the INI
  // file, so that old entries can't outlive the deleted file.
  void SetUp() override
  {
    CFG_SetPlatform(-1);
    CFG_DeleteApp(HKEY_CURRENT_USER, kApp);
    WritePrivateProfileStringA(NULL, NULL, NULL, kApp);
    DeleteFileA(IniPath().c_str());
  }
  // Cleans up after a test that stopped at a failed assertion too, so nothing is left for the next
  // one.
  void TearDown() override { SetUp(); }

  static void Ini(const char *name, const char *value)
  {
    // Flushed at once, so the store under test reads the new entry.
    WritePrivateProfileStringA(kSection, name, value, kApp);
    WritePrivateProfileStringA(NULL, NULL, NULL, kApp);
  }
  /* The raw registry value: type and bytes; type REG_NONE when missing */
  static DWORD Raw(const char *name, std::string *bytes)
  {
    // Reads around the CFG functions, to show what they really stored. The bytes include a stored
    // terminator, which is why the tests compare with strings built with an explicit length. A
    // value over 8192 bytes would be reported as REG_NONE.
    HKEY k;
    bytes->clear();
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS)
      return REG_NONE;
    BYTE data[8192];
    DWORD type = REG_NONE, n = sizeof(data);
    if (RegQueryValueExA(k, name, NULL, &type, data, &n) != ERROR_SUCCESS)
      type = REG_NONE;
    else
      bytes->assign((const char *)data, n);
    RegCloseKey(k);
    return type;
  }
  static void SetRaw(const char *name, DWORD type, const void *data, DWORD n)
  {
    HKEY k;
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, NULL, 0, KEY_ALL_ACCESS,
                                             NULL, &k, NULL));
    RegSetValueExA(k, name, 0, type, (const BYTE *)data, n);
    RegCloseKey(k);
  }
  static std::string Get(const char *name, const char *def, LONG *r = NULL, DWORD cap = 64)
  {
    // The "?" shows up in the result if the call leaves the buffer alone. cap is the size the call
    // is told and may be smaller than the buffer to force the too-long case, but must not exceed
    // 256.
    char buf[256] = "?";
    DWORD size = cap;
    LONG rr = CFG_GetString(HKEY_CURRENT_USER, kApp, kSection, name, def, buf, &size);
    if (r)
      *r = rr;
    return buf;
  }
};

}  // namespace

// The order is registry, INI file, default, and whatever is found lower down is written to the
// registry. A default once read therefore sticks: A stays "dflt" although the INI file and the
// caller's default change later.
TEST_F(Cfg, StringFallbackChain)
{
  std::string raw;
  /* nothing anywhere: the default, written to the registry as text */
  EXPECT_EQ("dflt", Get("A", "dflt"));
  EXPECT_EQ((DWORD)REG_SZ, Raw("A", &raw));
  // Five bytes: four letters and the terminating zero.
  EXPECT_EQ(std::string("dflt", 5), raw);
  /* the registry wins over the INI file from then on */
  Ini("A", "from-ini");
  EXPECT_EQ("dflt", Get("A", "other"));
  /* missing in the registry: the INI file, written back */
  Ini("B", "from-ini");
  EXPECT_EQ("from-ini", Get("B", "dflt"));
  // The comma makes Raw fill the string before it is compared.
  EXPECT_EQ(std::string("from-ini", 9), (Raw("B", &raw), raw));
  /* an empty INI entry gives the default */
  Ini("C", "");
  EXPECT_EQ("dflt", Get("C", "dflt"));
  /* the stored value */
  EXPECT_EQ(0, CFG_SetString(HKEY_CURRENT_USER, kApp, kSection, "D", "stored"));
  EXPECT_EQ("stored", Get("D", "dflt"));
}

TEST_F(Cfg, StringOddValues)
{
  std::string raw;
  /* a DWORD where text is expected counts as missing and is overwritten with text */
  DWORD v = 42;
  SetRaw("N", REG_DWORD, &v, 4);
  Ini("N", "7");
  // Getting 7 rather than 0 shows that the chain goes on to the INI file after a value of the
  // wrong type and doesn't jump to the default.
  EXPECT_EQ("7", Get("N", "0"));
  EXPECT_EQ((DWORD)REG_SZ, Raw("N", &raw));
  /* too long for the buffer: 8 and the default, nothing stored */
  SetRaw("L", REG_SZ, "0123456789", 11);
  LONG r = 0;
  // The stored text needs 11 bytes and the call is told 8. The long value must survive, unlike the
  // DWORD above, which is overwritten.
  EXPECT_EQ("dflt", Get("L", "dflt", &r, 8));
  EXPECT_EQ(8, r);
  EXPECT_EQ(std::string("0123456789", 11), (Raw("L", &raw), raw));
  /* a text stored without its terminator */
  SetRaw("T", REG_SZ, "abc", 3);
  EXPECT_EQ("abc", Get("T", "dflt"));
  /* the size out counts the terminator */
  char buf[16];
  DWORD size = sizeof(buf);
  EXPECT_EQ(0, CFG_GetString(HKEY_CURRENT_USER, kApp, kSection, "T", "", buf, &size));
  // Three bytes were stored and 4 are reported, as the call adds the missing zero.
  EXPECT_EQ(4u, size);
}

// Numbers follow the same chain as texts, with the INI text "123" parsed on the way and the result
// stored as a REG_DWORD. Booleans are stored as the texts "0" and "1" instead.
TEST_F(Cfg, Numbers)
{
  std::string raw;
  int v = 0;
  EXPECT_EQ(0, CFG_GetDWord(HKEY_CURRENT_USER, kApp, kSection, "D1", -5, &v));
  EXPECT_EQ(-5, v);
  EXPECT_EQ((DWORD)REG_DWORD, Raw("D1", &raw));
  Ini("D2", "123");
  EXPECT_EQ(0, CFG_GetDWord(HKEY_CURRENT_USER, kApp, kSection, "D2", 0, &v));
  EXPECT_EQ(123, v);
  EXPECT_EQ(0, CFG_SetDWord(HKEY_CURRENT_USER, kApp, kSection, "D3", 77));
  EXPECT_EQ(0, CFG_GetDWord(HKEY_CURRENT_USER, kApp, kSection, "D3", 0, &v));
  EXPECT_EQ(77, v);
  WORD w = 0;
  EXPECT_EQ(0, CFG_SetDWord(HKEY_CURRENT_USER, kApp, kSection, "W", 0x12345));
  EXPECT_EQ(0, CFG_GetWord(HKEY_CURRENT_USER, kApp, kSection, "W", 1, &w));
  // A WORD takes the low 16 bits of the stored number, so 0x12345 reads as 0x2345.
  EXPECT_EQ(0x2345, w);

  BOOL b = TRUE;
  EXPECT_EQ(0, CFG_GetBool(HKEY_CURRENT_USER, kApp, kSection, "B1", FALSE, &b));
  EXPECT_FALSE(b);
  EXPECT_EQ(std::string("0", 2), (Raw("B1", &raw), raw));
  Ini("B2", "1");
  EXPECT_EQ(0, CFG_GetBool(HKEY_CURRENT_USER, kApp, kSection, "B2", FALSE, &b));
  EXPECT_TRUE(b);
  EXPECT_EQ(std::string("1", 2), (Raw("B2", &raw), raw));
  CFG_SetString(HKEY_CURRENT_USER, kApp, kSection, "B3", "yes");
  EXPECT_EQ(0, CFG_GetBool(HKEY_CURRENT_USER, kApp, kSection, "B3", TRUE, &b));
  EXPECT_FALSE(b) << "only \"1\" is true";

  // Three letters and the zero make 4; a missing value gives 0, which a stored text never does, as
  // even an empty one has its terminator.
  EXPECT_EQ(4u, CFG_GetValueSize(HKEY_CURRENT_USER, kApp, kSection, "B3"));
  EXPECT_EQ(0u, CFG_GetValueSize(HKEY_CURRENT_USER, kApp, kSection, "none"));
}

// Deleting one section must leave its neighbour: Y still holds "2" and its zero, 2 bytes. Only
// CFG_DeleteApp takes away the key above both.
TEST_F(Cfg, DeleteSectionAndApp)
{
  CFG_SetString(HKEY_CURRENT_USER, kApp, kSection, "X", "1");
  CFG_SetString(HKEY_CURRENT_USER, kApp, "Other", "Y", "2");
  EXPECT_EQ(0, CFG_DeleteSection(HKEY_CURRENT_USER, kApp, kSection));
  EXPECT_EQ(0u, CFG_GetValueSize(HKEY_CURRENT_USER, kApp, kSection, "X"));
  EXPECT_EQ(2u, CFG_GetValueSize(HKEY_CURRENT_USER, kApp, "Other", "Y"));
  EXPECT_EQ(0, CFG_DeleteApp(HKEY_CURRENT_USER, kApp));
  HKEY k;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\MorvaneImaging\\QvjCfgTest",
                                         0, KEY_READ, &k));
}

TEST_F(Cfg, SecretNeverPlainInTheRegistry)
{
  std::string raw;
  EXPECT_EQ(0, CFG_SetSecret(HKEY_CURRENT_USER, kApp, kSection, "PASSWORD", "s3cret"));
  EXPECT_EQ((DWORD)REG_SZ, Raw("PASSWORD", &raw)) << "stored as text";
  EXPECT_EQ(std::string::npos, raw.find("s3cret"));
  // Room for eight characters and the zero. The size is in and out: 9 goes in, and 7 comes back
  // for the six characters of the password and its zero.
  char buf[9] = "";
  DWORD size = sizeof(buf);
  EXPECT_EQ(0, CFG_GetSecret(HKEY_CURRENT_USER, kApp, kSection, "PASSWORD", buf, &size));
  EXPECT_STREQ("s3cret", buf);
  EXPECT_EQ(7u, size);
  /* a text reader of the same value sees no password either */
  EXPECT_EQ(std::string::npos, Get("PASSWORD", "", NULL, 200).find("s3cret"));
}

TEST_F(Cfg, SecretLegacyPlainValueIsRewritten)
{
  std::string raw;
  SetRaw("PASSWORD", REG_SZ, "old1", 5);
  char buf[9] = "";
  DWORD size = sizeof(buf);
  EXPECT_EQ(0, CFG_GetSecret(HKEY_CURRENT_USER, kApp, kSection, "PASSWORD", buf, &size));
  EXPECT_STREQ("old1", buf);
  EXPECT_EQ((DWORD)REG_SZ, Raw("PASSWORD", &raw));
  EXPECT_EQ(std::string::npos, raw.find("old1")) << "rewritten protected at once";
  // Reset because the first call changed it. The buffer is emptied as well, so the second "old1"
  // can only come from the protected value.
  size = sizeof(buf);
  buf[0] = 0;
  EXPECT_EQ(0, CFG_GetSecret(HKEY_CURRENT_USER, kApp, kSection, "PASSWORD", buf, &size));
  EXPECT_STREQ("old1", buf);
}

TEST_F(Cfg, SecretFromTheIniFileGoesInProtected)
{
  std::string raw;
  Ini("PASSWORD", "iniPw");
  Ini("OTHER", "stays");
  char buf[9] = "";
  DWORD size = sizeof(buf);
  EXPECT_EQ(0, CFG_GetSecret(HKEY_CURRENT_USER, kApp, kSection, "PASSWORD", buf, &size));
  EXPECT_STREQ("iniPw", buf);
  EXPECT_EQ((DWORD)REG_SZ, Raw("PASSWORD", &raw));
  EXPECT_EQ(std::string::npos, raw.find("iniPw"));
  /* moved, not copied: the INI file no longer holds it in plain text */
  WritePrivateProfileStringA(NULL, NULL, NULL, kApp);
  // The default "(none)" tells a removed entry from one that is merely empty.
  char left[32] = "";
  GetPrivateProfileStringA(kSection, "PASSWORD", "(none)", left, sizeof(left), kApp);
  EXPECT_STREQ("(none)", left);
  GetPrivateProfileStringA(kSection, "OTHER", "(none)", left, sizeof(left), kApp);
  EXPECT_STREQ("stays", left) << "the rest of the file is kept";
  // Looks at the file's own bytes, since the profile functions would show only the entries they
  // recognise. Reading one byte less than the zeroed buffer keeps the text terminated for strstr.
  HANDLE f = CreateFileA(IniPath().c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  char text[512] = "";
  DWORD got = 0;
  if (f != INVALID_HANDLE_VALUE) {
    ReadFile(f, text, sizeof(text) - 1, &got, NULL);
    CloseHandle(f);
  }
  EXPECT_EQ(nullptr, strstr(text, "iniPw")) << text;
  /* missing everywhere: empty, and stored protected */
  size = sizeof(buf);
  EXPECT_EQ(0, CFG_GetSecret(HKEY_CURRENT_USER, kApp, kSection, "P2", buf, &size));
  EXPECT_STREQ("", buf);
  EXPECT_EQ((DWORD)REG_SZ, Raw("P2", &raw));
}

// The two cases differ in their result: a damaged value gives 0 and an empty password, one too
// long gives 8. Both must leave an empty string in the buffer, which is why it starts as "x".
TEST_F(Cfg, SecretDamagedOrTooLong)
{
  /* a protected-looking value that does not unprotect reads as no password */
  SetRaw("PASSWORD", REG_SZ, "DPAPI:00112233", 15);
  char buf[9] = "x";
  DWORD size = sizeof(buf);
  EXPECT_EQ(0, CFG_GetSecret(HKEY_CURRENT_USER, kApp, kSection, "PASSWORD", buf, &size));
  EXPECT_STREQ("", buf);
  /* longer than the caller's buffer */
  CFG_SetSecret(HKEY_CURRENT_USER, kApp, kSection, "PASSWORD", "123456789012");
  // Twelve characters and the zero need 13 bytes, and 9 are offered.
  size = sizeof(buf);
  EXPECT_EQ(8, CFG_GetSecret(HKEY_CURRENT_USER, kApp, kSection, "PASSWORD", buf, &size));
  EXPECT_STREQ("", buf);
}

// The caller still passes HKEY_CURRENT_USER, but on this platform the data goes below
// HKEY_CLASSES_ROOT. RegQueryValueA reads the unnamed value of a key, so its success shows that S
// and N are keys of their own.
TEST_F(Cfg, OldPlatformLayout)
{
  /* one sub-key per value under HKEY_CLASSES_ROOT, numbers as decimal text */
  CFG_SetPlatform(0);
  EXPECT_EQ(0, CFG_SetString(HKEY_CURRENT_USER, kApp, kSection, "S", "old"));
  EXPECT_EQ(0, CFG_SetDWord(HKEY_CURRENT_USER, kApp, kSection, "N", 99));
  char text[32];
  LONG n = sizeof(text);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CLASSES_ROOT,
                                          "Software\\MorvaneImaging\\QvjCfgTest\\Sect\\S", text, &n));
  EXPECT_STREQ("old", text);
  // RegQueryValueA replaced the size with the length of "old", so it is set again before the next
  // read.
  n = sizeof(text);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueA(HKEY_CLASSES_ROOT,
                                          "Software\\MorvaneImaging\\QvjCfgTest\\Sect\\N", text, &n));
  EXPECT_STREQ("99", text);
  EXPECT_EQ("old", Get("S", "dflt"));
  int v = 0;
  EXPECT_EQ(0, CFG_GetDWord(HKEY_CURRENT_USER, kApp, kSection, "N", 0, &v));
  EXPECT_EQ(99, v);
  // Must come before the platform is put back: the fixture's own cleaning runs with -1 and so
  // works on the other layout.
  EXPECT_EQ(0, CFG_DeleteApp(HKEY_CURRENT_USER, kApp));
  CFG_SetPlatform(-1);
}
