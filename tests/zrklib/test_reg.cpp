/* The settings store and the association keys, against the registry of the test prefix.
   Every key lives under a made-up company and made-up type names and is removed again. */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "reg_int.h"

namespace {

const char kCompany[] = "ZrkThreeTestCo";
const char kProduct[] = "ZrkThreeProbe";
const char kVersion[] = "9.99";
// Differs from the "<no default>" of DefaultText, so a test can tell a key that is not there from
// one that exists without a text.
const char kAbsent[] = "<absent>";

/* The default text of root\path, or "<absent>" */
std::string DefaultText(HKEY root, const std::string &path)
{
  HKEY k;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
    return kAbsent;
  char buf[1024];
  DWORD cb = sizeof(buf), type = 0;
  LONG rc = RegQueryValueExA(k, NULL, NULL, &type, (BYTE *)buf, &cb);
  RegCloseKey(k);
  // A text that does not fit in the 1024 bytes also ends here, since the query then fails.
  if (rc != ERROR_SUCCESS)
    return "<no default>";
  return std::string(buf);
}

bool KeyExists(HKEY root, const std::string &path)
{
  HKEY k;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
    return false;
  RegCloseKey(k);
  return true;
}

/* Removes root\path with everything below it (test clean-up). */
void RemoveTree(HKEY root, const std::string &path)
{
  HKEY k;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
    return;
  char name[256];
  std::vector<std::string> children;
  // The names are collected before anything is deleted, because removing a subkey during the
  // enumeration would shift the indexes and skip some.
  for (DWORD i = 0; RegEnumKeyA(k, i, name, sizeof(name)) == ERROR_SUCCESS; i++)
    children.push_back(name);
  RegCloseKey(k);
  // Children go first: RegDeleteKeyA refuses a key that still has subkeys.
  for (const auto &c : children)
    RemoveTree(root, path + "\\" + c);
  RegDeleteKeyA(root, path.c_str());
}

std::string SectionPath(const char *section)
{
  return std::string("Software\\") + kCompany + "\\" + kProduct + "\\" + kVersion + "\\" + section;
}

class SettingsStore : public testing::Test {
protected:
  // The company is set before the section is opened, because the store builds its path from it.
  // The old tree is removed in between, so keys left by an interrupted run cannot satisfy a test.
  void SetUp() override
  {
    ZRKI_REG_SetCompany(kCompany);
    ZRKI_REG_SetFormat(TRUE);
    RemoveTree(HKEY_CURRENT_USER, std::string("Software\\") + kCompany);
    section = ZRKI_REG_OpenSettings(kProduct, kVersion, "Probe");
    ASSERT_TRUE(section != NULL);
  }
  void TearDown() override
  {
    // TearDown runs even when SetUp failed, and section is then still NULL.
    if (section)
      ZRKI_REG_CloseSettings(section);
    RemoveTree(HKEY_CURRENT_USER, std::string("Software\\") + kCompany);
    // The machine hive is cleaned too, as DeletesUnderBothHives writes there.
    RemoveTree(HKEY_LOCAL_MACHINE, std::string("Software\\") + kCompany);
    // Company and format are settings of the library, not of the section, so they would carry over
    // into later tests.
    ZRKI_REG_SetCompany("MorvaneImaging");
    ZRKI_REG_SetFormat(TRUE);
  }
  // Each setting is a subkey of the section, and its value is that subkey's default text. This
  // reads the registry directly, without the store's getters.
  std::string Stored(const char *key) { return DefaultText(HKEY_CURRENT_USER, SectionPath("Probe") + "\\" + key); }
  HKEY section = NULL;
};

TEST(SettingsName, RuleOnATableOfNames)
{
  // An underscore becomes a space, and the letter after it, like the first letter of the name,
  // becomes a capital. Other characters stay: camelCase_x gives CamelCase X, and the two
  // underscores of a__b give two spaces.
  static const struct { const char *given, *stored; } cases[] = {
    {"alpha_display", "Alpha Display"},
    {"color_match", "Color Match"},
    {"capture_key_alt", "Capture Key Alt"},
    {"tif_1_bit_compression", "Tif 1 Bit Compression"},
    {"want_thumbnail", "Want Thumbnail"},
    {"startup", "Startup"},
    {"_lead", " Lead"},
    {"a__b", "A  B"},
    {"trail_", "Trail "},
    {"camelCase_x", "CamelCase X"},
    {"Already Formed", "Already Formed"},
    {"x_Y_z", "X Y Z"},
    {"\xe9t\xe9_\xe0t\xe9", "\xe9t\xe9 \xe0t\xe9"},  /* bytes of 128 and above stay */
    {"", ""},
  };
  for (const auto &c : cases) {
    char buf[64];
    // The name is formatted in place, so it needs a writable copy.
    lstrcpynA(buf, c.given, sizeof(buf));
    ZRKI_REG_FormatValueName(buf);
    EXPECT_STREQ(c.stored, buf) << "name '" << c.given << "'";
    // Formatting a formed name must change nothing, because callers reuse the rewritten buffer for
    // their next call.
    ZRKI_REG_FormatValueName(buf);
    EXPECT_STREQ(c.stored, buf) << "name '" << c.given << "' formatted twice";
  }
}

/* A name that needs no change is never written to: read-only memory survives. */
TEST(SettingsName, FormedNameInReadOnlyMemoryIsNotWritten)
{
  static const char *const names[] = {"Startup", "Color Match", " Lead", "X", ""};
  for (const char *n : names) {
    // The name gets a page of its own that is then made read-only, so even writing back an equal
    // character would raise an access violation.
    char *page = (char *)VirtualAlloc(NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_TRUE(page != NULL);
    strcpy(page, n);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(page, 4096, PAGE_READONLY, &old));
    ZRKI_REG_FormatValueName(page);
    EXPECT_STREQ(n, page);
    VirtualFree(page, 0, MEM_RELEASE);
  }
}

TEST(SettingsText, NumbersReadFromText)
{
  // The decimal reader skips leading blanks and takes a sign, the hex reader does neither: "  -5"
  // is 2^32 - 5 = 0xFFFFFFFB in decimal but 0 in hex. Both keep the low 32 bits, so 4294967296 is
  // 0 in decimal, and as hex digits it loses its leading 42. Text without a leading number gives
  // 0.
  static const struct { const char *text; DWORD dec, hex; } cases[] = {
    {"0", 0, 0},
    {"42", 42, 0x42},
    {"  -5", 0xFFFFFFFBu, 0},
    {"\t+7", 7, 0},
    {"4294967295", 4294967295u, 0x94967295u},   /* ten hex digits wrap */
    {"4294967296", 0, 0x94967296u},              /* modulo 2^32 */
    {"-2147483648", 0x80000000u, 0},
    {"12abc", 12, 0x12abc},
    {"abc", 0, 0xabc},
    {"", 0, 0},
    {"ff", 0, 0xff},
    {"FF", 0, 0xff},
    {"DeadBeef", 0, 0xdeadbeef},
    {"100000001", 100000001, 1},      /* nine hex digits wrap */
    {"1g2", 1, 1},                    /* the hex number ends at the first other character */
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.dec, ZRKI_REG_ParseDecimal(c.text)) << "decimal of '" << c.text << "'";
    EXPECT_EQ(c.hex, ZRKI_REG_ParseHex(c.text)) << "hex of '" << c.text << "'";
  }
}

enum Kind { K_DWORD, K_LONG, K_INT, K_LHEX, K_SINT, K_WORD, K_BOOL };
// Indexed by Kind, so the two lists must keep the same order.
static const char *const kKindNames[] = {"DWord", "Long", "Int", "LHex", "SInt", "Word", "Bool"};

/* Set through the typed setter, or get through the typed getter into a 64-bit holder
   preset to `seed`; returns the getter's result. */
LONG TypedSet(HKEY s, Kind k, LPSTR name, long long v)
{
  switch (k) {
  case K_DWORD: return ZRKI_REG_SetValueDWord(s, name, (DWORD)v);
  case K_LONG:  return ZRKI_REG_SetValueLong(s, name, (LONG)v);
  case K_INT:   return ZRKI_REG_SetValueInt(s, name, (int)v);
  case K_LHEX:  return ZRKI_REG_SetValueLHex(s, name, (DWORD)v);
  case K_SINT:  return ZRKI_REG_SetValueSInt(s, name, (short)v);
  case K_WORD:  return ZRKI_REG_SetValueWord(s, name, (WORD)v);
  case K_BOOL:  return ZRKI_REG_SetValueBool(s, name, (BOOL)v);
  }
  // Not zero, so it reads as a failure: the setters return 0 on success.
  return -1;
}

BOOL TypedGet(HKEY s, Kind k, LPSTR name, long long seed, long long *out)
{
  // The value is copied to *out whether or not the getter succeeds, so the caller can see that a
  // failed read left the seed alone. The holder's own type decides the widening: 32 set bits
  // become 4294967295 from a DWORD but -1 from a LONG.
  BOOL ok = FALSE;
  switch (k) {
  case K_DWORD: { DWORD v = (DWORD)seed; ok = ZRKI_REG_GetValueDWord(s, name, &v); *out = v; break; }
  case K_LONG:  { LONG v = (LONG)seed; ok = ZRKI_REG_GetValueLong(s, name, &v); *out = v; break; }
  case K_INT:   { int v = (int)seed; ok = ZRKI_REG_GetValueInt(s, name, &v); *out = v; break; }
  case K_LHEX:  { DWORD v = (DWORD)seed; ok = ZRKI_REG_GetValueLHex(s, name, &v); *out = v; break; }
  case K_SINT:  { short v = (short)seed; ok = ZRKI_REG_GetValueSInt(s, name, &v); *out = v; break; }
  case K_WORD:  { WORD v = (WORD)seed; ok = ZRKI_REG_GetValueWord(s, name, &v); *out = v; break; }
  case K_BOOL:  { BOOL v = (BOOL)seed; ok = ZRKI_REG_GetValueBool(s, name, &v); *out = v; break; }
  }
  return ok;
}

TEST_F(SettingsStore, EveryTypedPairRoundTrips)
{
  // The text shows the form chosen for each type: LHex is lower-case hex without prefix or
  // padding, and Bool is written as an unsigned number. A BOOL of -1 is therefore stored as
  // 4294967295, which comes back as -1 when cut to 32 bits.
  static const struct { Kind kind; long long value; const char *text; } cases[] = {
    {K_DWORD, 0, "0"},
    {K_DWORD, 4294967295LL, "4294967295"},
    {K_DWORD, 2147483648LL, "2147483648"},
    {K_LONG, -1, "-1"},
    {K_LONG, -2147483647LL - 1, "-2147483648"},
    {K_LONG, 2147483647LL, "2147483647"},
    {K_INT, -1, "-1"},
    {K_INT, 122, "122"},
    {K_INT, -2147483647LL - 1, "-2147483648"},
    {K_LHEX, 255, "ff"},
    {K_LHEX, 0, "0"},
    {K_LHEX, 4294967295LL, "ffffffff"},
    {K_LHEX, 0x1000, "1000"},
    {K_SINT, -5, "-5"},
    {K_SINT, -32768, "-32768"},
    {K_SINT, 32767, "32767"},
    {K_WORD, 65535, "65535"},
    {K_WORD, 0, "0"},
    {K_BOOL, 1, "1"},
    {K_BOOL, 0, "0"},
    {K_BOOL, -1, "4294967295"},
  };
  for (const auto &c : cases) {
    const char *kn = kKindNames[c.kind];
    char name[64] = "round_trip";
    long long got = 0;
    /* before it is written the caller's default stands */
    RegDeleteKeyA(section, "Round Trip");
    EXPECT_FALSE(TypedGet(section, c.kind, name, 77, &got)) << kn << " before writing";
    EXPECT_EQ(77, got) << kn << " default untouched";

    // The underscore form is put back, so the rewriting checked below is the setter's work.
    lstrcpynA(name, "round_trip", sizeof(name));
    EXPECT_EQ(0, TypedSet(section, c.kind, name, c.value)) << kn << " " << c.value;
    EXPECT_STREQ("Round Trip", name) << kn << ": the caller's name is rewritten";
    EXPECT_EQ(c.text, Stored("Round Trip")) << kn << " " << c.value;
    // The name is now "Round Trip", which formatting leaves as it is, so the getter finds the key
    // the setter made.
    ASSERT_TRUE(TypedGet(section, c.kind, name, 77, &got)) << kn << " " << c.value;
    EXPECT_EQ(c.value, got) << kn << " read back of " << c.text;
  }
}

/* Texts written from outside: either case of hex, a text without a number, and the
   63-character limit of the read buffers. */
TEST_F(SettingsStore, StoredTextsReadByEveryGetter)
{
  std::string s63(63, '7'), s64(64, '7'), s200(200, '1');
  // A row gives its text either directly or through textp, for the long strings built above. Where
  // ok is FALSE the wanted value is 77, the seed passed to TypedGet. The narrow types keep their
  // low 16 bits: 65537 is 65536 + 1 and reads as 1, and 32768 as a short is -32768. A text without
  // a number is a successful read of 0, not a failure.
  static const struct { const char *label; std::string *textp; const char *text; Kind kind; BOOL ok; long long want; } cases[] = {
    {"LHex upper", NULL, "FF", K_LHEX, TRUE, 255},
    {"LHex lower", NULL, "ff", K_LHEX, TRUE, 255},
    {"LHex mixed", NULL, "aBcD", K_LHEX, TRUE, 0xabcd},
    {"no number", NULL, "none", K_INT, TRUE, 0},
    {"Word cut", NULL, "65537", K_WORD, TRUE, 1},
    {"SInt cut", NULL, "32768", K_SINT, TRUE, -32768},
    {"63 chars", &s63, NULL, K_INT, TRUE, (int)ZRKI_REG_ParseDecimal(s63.c_str())},
    {"64 chars DWord", &s64, NULL, K_DWORD, FALSE, 77},
    {"64 chars Long", &s64, NULL, K_LONG, FALSE, 77},
    {"64 chars Int", &s64, NULL, K_INT, FALSE, 77},
    {"64 chars LHex", &s64, NULL, K_LHEX, FALSE, 77},
    {"64 chars SInt", &s64, NULL, K_SINT, FALSE, 77},
    {"64 chars Word", &s64, NULL, K_WORD, FALSE, 77},
    {"64 chars Bool", &s64, NULL, K_BOOL, FALSE, 77},
    {"200 chars", &s200, NULL, K_DWORD, FALSE, 77},
  };
  for (const auto &c : cases) {
    const char *text = c.textp ? c.textp->c_str() : c.text;
    char name[64] = "Outside";
    // Stored as a plain string, so the getters meet texts that their own setters would not write,
    // such as upper-case hex.
    ASSERT_EQ(0, ZRKI_REG_SetValueString(section, name, text, (DWORD)strlen(text))) << c.label;
    long long got = 0;
    EXPECT_EQ(c.ok, TypedGet(section, c.kind, name, 77, &got)) << c.label;
    EXPECT_EQ(c.want, got) << c.label;
  }
}

TEST_F(SettingsStore, StringsAndTheirLimit)
{
  // 63 characters and the closing NUL fill a buffer of 64 exactly; at 64 characters the read fails
  // instead of cutting the text.
  static const struct { int len; BOOL ok; } cases[] = {{0, TRUE}, {1, TRUE}, {63, TRUE}, {64, FALSE}, {300, FALSE}};
  for (const auto &c : cases) {
    std::string text(c.len, 'q');
    char name[64] = "text_value";
    // The length is 5 in each case on purpose: the text is longer or shorter than that, and it
    // must be stored up to its NUL.
    ASSERT_EQ(0, ZRKI_REG_SetValueString(section, name, text.c_str(), 5)) << c.len;
    EXPECT_EQ(text, Stored("Text Value")) << "the whole text is stored whatever length is given, " << c.len;
    char out[64];
    // The filling shows whether a failed read wrote even one byte into the caller's buffer.
    memset(out, '#', sizeof(out));
    EXPECT_EQ(c.ok, ZRKI_REG_GetValueString(section, name, out)) << c.len;
    if (c.ok) {
      EXPECT_EQ(text, std::string(out)) << c.len;
    } else {
      EXPECT_EQ(std::string(64, '#'), std::string(out, 64)) << "buffer untouched on failure, " << c.len;
    }
  }
}

TEST_F(SettingsStore, NamesMatchWithoutRegardToCase)
{
  char first[64] = "color_match";
  ASSERT_EQ(0, ZRKI_REG_SetValueInt(section, first, 5));
  EXPECT_STREQ("Color Match", first);
  int v = 0;
  EXPECT_TRUE(ZRKI_REG_GetValueInt(section, first, &v)) << "the rewritten name finds the same key";
  EXPECT_EQ(5, v);
  char other[64] = "COLOR MATCH";
  // Cleared, so the 5 of the first read cannot pass for the result of the second.
  v = 0;
  // COLOR MATCH is not altered by the formatting, as it has no underscore and starts with a
  // capital. It finds the key because the registry ignores case in key names.
  EXPECT_TRUE(ZRKI_REG_GetValueInt(section, other, &v));
  EXPECT_EQ(5, v);
}

TEST_F(SettingsStore, FormattingOff)
{
  ZRKI_REG_SetFormat(FALSE);
  char name[64] = "raw_name";
  ASSERT_EQ(0, ZRKI_REG_SetValueDWord(section, name, 9));
  EXPECT_STREQ("raw_name", name);
  EXPECT_EQ("9", Stored("raw_name"));
  // With a space in place of the underscore this is a different key, not just another spelling in
  // case.
  EXPECT_EQ(kAbsent, Stored("Raw Name"));
  ZRKI_REG_SetFormat(TRUE);
  char formatted[64] = "raw_name";
  DWORD v = 0;
  // The same name now becomes Raw Name, so a value written with formatting off is not found with
  // it on.
  EXPECT_FALSE(ZRKI_REG_GetValueDWord(section, formatted, &v)) << "formatting on looks for Raw Name";
}

TEST_F(SettingsStore, NullSectionKeepsDefaults)
{
  char name[64] = "Startup";
  // A NULL section, as a failed open returns it, makes the setter report an error and the getter
  // leave the caller's default in place.
  EXPECT_NE(0, ZRKI_REG_SetValueInt(NULL, name, 3));
  int v = 11;
  EXPECT_FALSE(ZRKI_REG_GetValueInt(NULL, name, &v));
  EXPECT_EQ(11, v);
}

TEST_F(SettingsStore, EntriesWithBuffersOfEverySize)
{
  // A section of its own, so that the list holds just the two names written here.
  HKEY s = ZRKI_REG_OpenSettings(kProduct, kVersion, "Listed");
  ASSERT_TRUE(s != NULL);
  char a[64] = "color_match", b[64] = "startup";
  ZRKI_REG_SetValueInt(s, a, 1);
  ZRKI_REG_SetValueInt(s, b, 0);
  /* the registry's enumeration order decides which name comes first */
  char first[64];
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyA(s, 0, first, sizeof(first)));
  std::string one = first;
  std::string two = (one == "Color Match") ? "Startup" : "Color Match";
  // The names follow one another, each closed by a NUL, and one more NUL ends the list. The NULs
  // are added as characters, since a string literal would end at the first.
  std::string both = one + '\0' + two + '\0' + '\0';
  // A name is listed only while 64 bytes for it and one for the final NUL are free, however short
  // it is. With Color Match first, that is 11 + 1 + 64 + 1 = 77 bytes for both names, so 76 bytes
  // yield only one.
  int needTwo = (int)one.size() + 1 + 64 + 1;
  // -1 and -2 stand for sizes worked out from needTwo, which is not known until the enumeration
  // order is. The steps at 64 and 65 are the same rule for the first name.
  static const struct { int size; int count; } cases[] = {
    {0, 0}, {1, 0}, {64, 0}, {65, 1}, {-1, 1} /* needTwo - 1 */, {-2, 2} /* needTwo */, {300, 2},
  };
  for (const auto &c : cases) {
    int size = c.size == -1 ? needTwo - 1 : c.size == -2 ? needTwo : c.size;
    // The 16 extra bytes are a guard: they must still hold '#' after the call, or the list ran
    // past the size given.
    std::vector<char> buf(size + 16, '#');
    int n = ZRKI_REG_GetEntries(s, buf.data(), (DWORD)size);
    EXPECT_EQ(c.count, n) << "buffer of " << size;
    for (int i = size; i < size + 16; i++)
      ASSERT_EQ('#', buf[i]) << "byte " << i << " past a buffer of " << size;
    // With no room for a name the result is still a valid empty list, a single NUL. A buffer of
    // size 0 gets nothing at all, hence the check on size below.
    std::string want = c.count == 0 ? std::string(1, '\0') : c.count == 1 ? one + '\0' + '\0' : both;
    if (size > 0) {
      EXPECT_EQ(want, std::string(buf.data(), want.size())) << "buffer of " << size;
    }
  }
  ZRKI_REG_CloseSettings(s);
}

TEST_F(SettingsStore, DeletesUnderBothHives)
{
  char name[64] = "kept";
  HKEY user2 = ZRKI_REG_OpenSettings(kProduct, kVersion, "Other");
  HKEY machine = ZRKI_REG_OpenMachineSettings(kProduct, kVersion, "Probe");
  ASSERT_TRUE(user2 && machine);
  ZRKI_REG_SetValueInt(section, name, 1);
  // The first call turned the name into Kept; the rewritten buffer serves the other two sections
  // as well.
  ZRKI_REG_SetValueInt(machine, name, 2);
  ZRKI_REG_SetValueInt(user2, name, 3);
  // The handles go before the deletions, so that the keys are not held open while they are
  // removed.
  ZRKI_REG_CloseSettings(user2);
  ZRKI_REG_CloseSettings(machine);
  std::string ver = std::string("Software\\") + kCompany + "\\" + kProduct + "\\" + kVersion;

  // One call has to clear the section in both hives, together with the value keys below it.
  EXPECT_EQ(ERROR_SUCCESS, ZRKI_REG_DeleteSection(kProduct, kVersion, "Probe"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ver + "\\Probe"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ver + "\\Probe"));
  EXPECT_EQ("3", DefaultText(HKEY_CURRENT_USER, ver + "\\Other\\Kept")) << "a sibling section stays";

  // Each deletion takes its own level and leaves the parent: the version goes but the product
  // stays, then the product goes but the company stays.
  EXPECT_EQ(ERROR_SUCCESS, ZRKI_REG_DeleteVersion(kProduct, kVersion));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ver));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string("Software\\") + kCompany + "\\" + kProduct));

  EXPECT_EQ(ERROR_SUCCESS, ZRKI_REG_DeleteProduct(kProduct));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string("Software\\") + kCompany + "\\" + kProduct));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string("Software\\") + kCompany));

  /* an empty child would name the parent itself: nothing goes */
  HKEY again = ZRKI_REG_OpenSettings(kProduct, kVersion, "Probe");
  ZRKI_REG_CloseSettings(again);
  ZRKI_REG_DeleteSection(kProduct, kVersion, "");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, ver + "\\Probe"));
}

TEST_F(SettingsStore, CompanyAndPathsAreBounded)
{
  std::string longCompany(300, 'Q');
  LPSTR buf = ZRKI_REG_SetCompany(longCompany.c_str());
  // The setter returns the store's own copy of the name, here cut from 300 characters to 255.
  EXPECT_EQ(std::string(255, 'Q'), std::string(buf)) << "255 characters kept";
  std::string part(255, 'P');
  /* Software\ + 4 parts of 255 + separators is longer than any path the store builds */
  HKEY k = ZRKI_REG_OpenSettings(part.c_str(), part.c_str(), part.c_str());
  EXPECT_TRUE(k == NULL);
  if (k)
    ZRKI_REG_CloseSettings(k);
  // Even the first level below Software must be absent, which shows that the path is refused
  // before any part of it is created.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\" + std::string(255, 'Q')))
      << "no cut path was created";
  // Deleting refuses a path that is too long as well, so a cut path cannot name some other key.
  EXPECT_NE(ERROR_SUCCESS, ZRKI_REG_DeleteSection(part.c_str(), part.c_str(), "x"));
  ZRKI_REG_SetCompany(kCompany);
}

/* ---- associations ---- */

const char kType[] = "ZrkThreeView";
const char kClsid[] = "{5A3F0C11-7E2B-4D10-9C31-0A1B2C3D4E5F}";
const char kProgram[] = "C:\\Program Files\\Zrk Three\\zview.exe";

void RemoveAssociations()
{
  // These are the places the association calls write to: the two program names, the class and the
  // test's own extensions.
  RemoveTree(HKEY_CLASSES_ROOT, std::string(kType) + ".Image");
  RemoveTree(HKEY_CLASSES_ROOT, std::string(kType) + ".Project");
  RemoveTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClsid);
  static const char *const exts[] = {".zq3a", ".zq3b", ".zq3c", ".zq3p"};
  for (const char *e : exts)
    RemoveTree(HKEY_CLASSES_ROOT, e);
}

TEST(Associations, KeysOfEveryVariant)
{
  // Both parts are quoted, because the program's path contains spaces and the opened file's path
  // may.
  std::string cmd = std::string("\"") + kProgram + "\" \"%1\"";
  std::string cls = std::string("CLSID\\") + kClsid;
  // Only variant 0 takes its icon index from the caller, the 3 passed below. The DDE variant gives
  // 5 and the project variant 4 without being told.
  static const struct { int variant; const char *kind; const char *icon; } variants[] = {
    {0, "Image", ",3"}, {1, "Image", ",5"}, {2, "Project", ",4"},
  };
  for (const auto &v : variants) {
    // Variants 0 and 1 write the same keys, so without this the keys of the first could pass for
    // those of the second.
    RemoveAssociations();
    HKEY root = NULL;
    BOOL r = v.variant == 0 ? ZRKI_REG_OpenImageExt(&root, kType, kProgram, kClsid, 3)
           : v.variant == 1 ? ZRKI_REG_OpenImageExtDDE(&root, kType, kProgram, kClsid)
                            : ZRKI_REG_OpenProjectExt(&root, kType, kProgram, kClsid);
    EXPECT_EQ(TRUE, r);
    ASSERT_TRUE(root != NULL) << v.variant;
    std::string prog = std::string(kType) + "." + v.kind;
    std::string desc = std::string(kType) + " " + v.kind;
    // The two branches refer to each other: the program name's CLSID key holds the class, and the
    // class's ProgID key holds the program name. The open command is expected under both.
    const struct { std::string key, text; } keys[] = {
      {prog, desc},
      {prog + "\\shell\\open\\command", cmd},
      {prog + "\\CLSID", kClsid},
      {cls, desc},
      {cls + "\\DefaultIcon", std::string(kProgram) + v.icon},
      {cls + "\\shell\\open\\command", cmd},
      {cls + "\\ProgID", prog},
    };
    for (const auto &k : keys)
      EXPECT_EQ(k.text, DefaultText(HKEY_CLASSES_ROOT, k.key)) << "variant " << v.variant << " key " << k.key;
    ZRKI_REG_CloseExtensions(root);
  }
  RemoveAssociations();
}

TEST(Associations, ExistingExtensionsAreLeftAlone)
{
  RemoveAssociations();
  /* .zq3b belongs to another program; .zq3c exists with no text at all */
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, ".zq3b", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &k, NULL));
  // 11 bytes are the ten characters of Other.File and the closing NUL, which REG_SZ data must
  // include.
  RegSetValueExA(k, NULL, 0, REG_SZ, (const BYTE *)"Other.File", 11);
  RegCloseKey(k);
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, ".zq3c", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &k, NULL));
  RegCloseKey(k);

  HKEY root = NULL;
  ZRKI_REG_OpenImageExt(&root, kType, kProgram, kClsid, 1);
  // The extension is passed without its dot and the kind is added to the type, so zq3a gets
  // ZrkThreeView.Image. A key that exists is kept as it is, even when it has no text, as for zq3c.
  static const struct { const char *ext; bool project; const char *text; } cases[] = {
    {"zq3a", false, "ZrkThreeView.Image"},
    {"zq3b", false, "Other.File"},
    {"zq3c", false, "<no default>"},
    {"zq3p", true, "ZrkThreeView.Project"},
  };
  for (const auto &c : cases) {
    LONG rc = c.project ? ZRKI_REG_SetProjectExt(root, c.ext, kType) : ZRKI_REG_SetImageExt(root, c.ext, kType);
    // Finding the extension already taken counts as success, so 0 does not tell the caller that
    // the type was registered.
    EXPECT_EQ(0, rc) << c.ext;
    EXPECT_EQ(c.text, DefaultText(HKEY_CLASSES_ROOT, std::string(".") + c.ext)) << c.ext;
    /* a second pass finds the key and changes nothing */
    EXPECT_EQ(0, ZRKI_REG_SetImageExt(root, c.ext, "SomeoneElse")) << c.ext;
    EXPECT_EQ(c.text, DefaultText(HKEY_CLASSES_ROOT, std::string(".") + c.ext)) << c.ext << " second pass";
  }
  EXPECT_EQ(ERROR_SUCCESS, ZRKI_REG_CloseExtensions(root));
  RemoveAssociations();
}

}  // namespace
