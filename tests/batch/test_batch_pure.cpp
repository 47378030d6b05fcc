/* The naming, depth and stop rules of a batch run. */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <ctype.h>
#include <string.h>
#include "batch.h"
#include "qvt_support.h"

// Runs the path, depth and stop-key helpers behind a batch run on tables of cases, without opening
// a picture or a dialog. The first tests check single functions: strings or numbers go in, and the
// result and the filled buffer are compared. The later ones build arrays of BAT_JOBPATHS and
// follow the order a run needs: BAT_JobPaths fills a job, BAT_KnowRunSources adds missing source
// identities, BAT_NumberRunFiles gives each file a number, and BAT_CheckAgainstRun compares those
// numbers. Two tests change the process's current folder, because input names are resolved against
// it, and put it back at their end.
TEST(BatchPure, OutputNames)
{
  // The size counts the terminating zero: PHOTO.BMP is 9 characters, so 10 bytes take it and 9 do
  // not. NODOT in 5 bytes fails for the same reason, though no extension is added.
  static const struct { const char *input, *ext; size_t size; int ok; const char *out; } cases[] = {
    {"PHOTO.JPG", "BMP", 64, 1, "PHOTO.BMP"},
    {"a.b.gif", "BMP", 64, 1, "a.BMP"},          /* from the first dot on */
    {"NODOT", "BMP", 64, 1, "NODOT"},            /* no dot: the name is kept */
    {"x.tga", "bmp", 64, 1, "x.BMP"},            /* the extension in upper case */
    {".hidden", "TGA", 64, 1, ".TGA"},
    {"LONGEXT.A", "TIFF7XY", 64, 1, "LONGEXT.TIFF7XY"}, /* a plug-in's longer extension */
    {"PHOTO.JPG", "BMP", 10, 1, "PHOTO.BMP"},   /* exactly fits */
    {"PHOTO.JPG", "BMP", 9, 0, ""},             /* one byte short: refused, not cut */
    {"NODOT", "BMP", 5, 0, ""},
  };
  for (const auto &c : cases) {
    char out[64];
    // The filler shows whether a refused call touched the buffer. A name written and then blanked
    // at its first byte would still leave out[1] changed from 'Z'.
    memset(out, 'Z', sizeof(out));
    out[0] = 0;
    int ok = BAT_OutputName(c.input, c.ext, out, c.size);
    EXPECT_EQ(c.ok, ok) << c.input << " + " << c.ext << " in " << c.size;
    if (c.ok) {
      EXPECT_STREQ(c.out, out) << c.input << " + " << c.ext;
    } else {
      EXPECT_TRUE(out[0] == 0 && out[1] == 'Z') << c.input << ": refused names write nothing";
    }
  }
}

// BAT_OutputPath joins folder and name with exactly one backslash. In the tight cases C:\out has 6
// characters, the separator 1 and A.BMP 5, so 12 characters and the terminating zero need 13
// bytes.
TEST(BatchPure, OutputPathsAndDirectorySpellings)
{
  static const struct { const char *dir, *name; size_t size; int ok; const char *out; } joins[] = {
    {"C:\\out", "A.BMP", MAX_PATH, 1, "C:\\out\\A.BMP"},
    {"C:\\out\\", "A.BMP", MAX_PATH, 1, "C:\\out\\A.BMP"},   /* no doubled backslash */
    {".", "A.BMP", MAX_PATH, 1, ".\\A.BMP"},
    {"C:\\", "A.BMP", MAX_PATH, 1, "C:\\A.BMP"},
    {"C:\\out", "A.BMP", 13, 1, "C:\\out\\A.BMP"},
    {"C:\\out", "A.BMP", 12, 0, ""},                           /* refused, never cut */
  };
  for (const auto &c : joins) {
    char out[MAX_PATH] = "";
    int ok = BAT_OutputPath(c.dir, c.name, out, c.size);
    EXPECT_EQ(c.ok, ok) << c.dir << " + " << c.name << " in " << c.size;
    if (c.ok) {
      EXPECT_STREQ(c.out, out) << c.dir << " + " << c.name;
    }
  }
  // A folder name of 127 characters becomes 128 with its backslash, so these two strings check
  // that the conversion works across that length in both directions. The rows "127" and "127\" are
  // exchanged for them in the loop.
  std::string d127(127, 'd');
  std::string d127s = d127 + "\\";
  static const struct { const char *name; int ok; } spell[] = {
    {"C:\\x\\", 1}, {"C:\\x", 1}, {"", 0}, {"\\", 0}, {"127", 1}, {"127\\", 1},
  };
  for (const auto &c : spell) {
    std::string in = c.name;
    if (in == "127") in = d127;
    if (in == "127\\") in = d127s;
    std::string want;
    if (c.ok) {
      want = (!in.empty() && in.back() == '\\') ? in.substr(0, in.size() - 1) : in + "\\";
    }
    char out[MAX_PATH] = "";
    EXPECT_EQ(c.ok, BAT_OtherDirSpelling(in.c_str(), out, sizeof(out))) << "dir " << c.name;
    if (c.ok) {
      EXPECT_EQ(want, std::string(out)) << "dir " << c.name;
    }
  }
}

// BAT_DepthSlots lists the slots whose capability byte is not zero, from slot 5 down to 0.
// BAT_PickDepth returns a position in that list, not a slot: for BMP the list is 5, 4, 2, 1, 0, so
// wanted slot 4 is at position 1. When the wanted slot is absent the first entry is picked, which
// is the highest, and an empty list gives -1.
TEST(BatchPure, DepthListOfSaveCapabilities)
{
  static const struct { const char *name; BYTE caps[6]; int count; int slots[6]; int wanted;
                        int pick; } cases[] = {
    {"BMP", {3, 1, 1, 0, 1, 1}, 5, {5, 4, 2, 1, 0}, 4, 1},
    {"TGA", {0, 0, 7, 5, 5, 5}, 4, {5, 4, 3, 2}, 4, 1},
    {"GIF: no 24 bits, the highest", {9, 9, 9, 0, 0, 0}, 3, {2, 1, 0}, 4, 0},
    {"kept slot", {9, 9, 9, 0, 0, 0}, 3, {2, 1, 0}, 1, 1},
    {"nothing saved", {0, 0, 0, 0, 0, 0}, 0, {0}, 4, -1},
  };
  for (const auto &c : cases) {
    int slots[6] = {-1, -1, -1, -1, -1, -1};
    int n = BAT_DepthSlots(c.caps, slots);
    EXPECT_EQ(c.count, n) << c.name;
    // Both counts bound the loop, so a wrong count fails the check above without comparing entries
    // that one side does not have.
    for (int i = 0; i < n && i < c.count; i++)
      EXPECT_EQ(c.slots[i], slots[i]) << c.name << " entry " << i;
    EXPECT_EQ(c.pick, BAT_PickDepth(slots, n, c.wanted)) << c.name;
  }
}

// The slots 0 to 5 stand for 1, 4, 8, 16, 24 and 32 bits. The meaning of arg depends on the cut:
// an optimized cut takes a number of colours (256 or 16), while a flat cut or a widening takes
// bits per pixel. The optimized choice holds only for slots 1 and 2; other reductions fall back to
// flat. Dithering has no effect on a widening.
TEST(BatchPure, DepthChangeOfOneFile)
{
  static const struct { const char *name; int depth, slot, flat, dither, cut, arg; } cases[] = {
    {"32 to 24, optimized chosen: flat", 32, 4, 0, 0, FIL_CUT_FLAT, 24},
    {"32 to 24 dithered", 32, 4, 0, 1, FIL_CUT_FLATDITHER, 24},
    {"24 to 256 colours optimized", 24, 2, 0, 0, FIL_CUT_OPTIMIZED, 256},
    {"24 to 256 colours optimized dithered", 24, 2, 0, 1, FIL_CUT_OPTIMIZEDDITHER, 256},
    {"24 to 16 colours optimized", 24, 1, 0, 0, FIL_CUT_OPTIMIZED, 16},
    {"24 to 256 colours flat", 24, 2, 1, 0, FIL_CUT_FLAT, 8},
    {"24 to mono optimized chosen: flat", 24, 0, 0, 1, FIL_CUT_FLATDITHER, 1},
    {"24 to 16 bits", 24, 3, 0, 0, FIL_CUT_FLAT, 16},
    {"8 to 24: widened", 8, 4, 0, 1, FIL_CUT_INCREASE, 24},
    {"grey 8 to 32: widened", 8, 5, 1, 0, FIL_CUT_INCREASE, 32},
    {"8 to 16 bits: widened", 8, 3, 0, 0, FIL_CUT_INCREASE, 16},
    {"same depth", 24, 4, 0, 1, FIL_CUT_NONE, 0},
    {"slot out of range", 24, 7, 0, 0, FIL_CUT_NONE, 0},
  };
  for (const auto &c : cases) {
    // The plan is left unset on purpose of the checks below: BAT_PlanCut must fill cut, arg and
    // toGray itself, even when the depth is unchanged or the slot is out of range.
    FIL_CONVERSION plan;
    BAT_PlanCut(c.depth, c.slot, c.flat, c.dither, &plan);
    EXPECT_EQ(c.cut, plan.cut) << c.name;
    EXPECT_EQ(c.arg, plan.arg) << c.name;
    EXPECT_EQ(0, plan.toGray) << c.name;
  }
}

// Both the press and the release of Escape stop a run, as does its character code 27. Escape held
// with Alt arrives as WM_SYSKEYDOWN and must not stop it.
TEST(BatchPure, StopKeys)
{
  static const struct { UINT msg; WPARAM key; int stop; } cases[] = {
    {WM_KEYDOWN, VK_ESCAPE, 1}, {WM_KEYUP, VK_ESCAPE, 1}, {WM_CHAR, 27, 1},
    {WM_SYSKEYDOWN, VK_ESCAPE, 0}, {WM_KEYDOWN, VK_RETURN, 0}, {WM_CHAR, 'q', 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.stop, BAT_IsStopKey(c.msg, c.key)) << "msg " << c.msg << " key " << c.key;
}

TEST(BatchPure, JobPathsInPlaceOrTooLong)
{
  // The folder stays empty, so no file identity exists here and the in-place answers rest on the
  // full names alone, compared without regard to case.
  qvt::TempDir dir;
  char previous[MAX_PATH];
  GetCurrentDirectoryA(sizeof(previous), previous);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
  // These 256 characters behind ".\" make 258, which would still fit in MAX_PATH (260). Only the
  // full path, with the temporary folder in front, is too long, so the length has to be judged
  // after expansion.
  std::string longName(MAX_PATH - 4, 'N');
  static const struct { const char *name; const char *dir; const char *input, *output;
                        int result; } cases[] = {
    {"same folder, same name", "CURRENT", "A.TGA", "a.tga", BAT_JOB_INPLACE},
    {"dot folder, same name", ".", "A.TGA", "A.TGA", BAT_JOB_INPLACE},
    {"dot folder with backslash", ".\\", "A.TGA", "A.TGA", BAT_JOB_INPLACE},
    {"same folder, new extension", ".", "A.TGA", "A.BMP", BAT_JOB_GO},
    {"other folder", "C:\\", "A.TGA", "A.TGA", BAT_JOB_GO},
    {"too long", ".", "A.TGA", "LONG", BAT_JOB_TOOLONG},
  };
  for (const auto &c : cases) {
    std::string d = strcmp(c.dir, "CURRENT") == 0 ? dir.path() : c.dir;
    std::string out = strcmp(c.output, "LONG") == 0 ? longName : c.output;
    BAT_JOBPATHS paths;
    EXPECT_EQ(c.result, BAT_JobPaths(d.c_str(), c.input, out.c_str(), &paths)) << c.name;
    if (c.result != BAT_JOB_TOOLONG) {
      EXPECT_EQ(0, lstrcmpiA((dir.path() + "\\A.TGA").c_str(), paths.inFull)) << c.name;
    }
  }
  // Windows does not remove a folder that is a process's current one, so this comes before the
  // temporary folder goes out of scope.
  SetCurrentDirectoryA(previous);
}

/* A source that exists is found in its folder under every spelling of the folder: its short
   alias, another case, another name of the file (a hard link) */
TEST(BatchPure, JobPathsKnowAFileUnderAnotherSpelling)
{
  qvt::TempDir base;
  // The name is longer than 8.3 and has spaces, so its short alias must differ from it.
  std::string folder = base.file("Pictures Of The Long Summer");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
  ASSERT_TRUE(qvt::WriteFileBytes(folder + "\\photo.tga", "picture"));
  ASSERT_TRUE(qvt::WriteFileBytes(folder + "\\other.tga", "another picture"));
  // A hard link shares the file's identity but not its name, so comparing names could not find
  // this match.
  ASSERT_TRUE(CreateHardLinkA((folder + "\\SECOND.TGA").c_str(), (folder + "\\photo.tga").c_str(), NULL));
  char shortName[MAX_PATH] = "";
  DWORD n = GetShortPathNameA(folder.c_str(), shortName, sizeof(shortName));
  // On a buffer that is too small the call returns the size it needs, which is why n is checked
  // against the buffer as well as against zero.
  ASSERT_TRUE(n > 0 && n < sizeof(shortName));
  ASSERT_NE(folder, std::string(shortName)) << "the folder has a short alias";
  std::string upper = folder;
  CharUpperA(&upper[0]);
  char previous[MAX_PATH];
  GetCurrentDirectoryA(sizeof(previous), previous);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  static const struct { const char *what; int spelling; const char *output; int result; } cases[] = {
    {"the folder by its short alias", 1, "PHOTO.TGA", BAT_JOB_INPLACE},
    {"the folder in capitals", 2, "PHOTO.TGA", BAT_JOB_INPLACE},
    {"another name of the file", 0, "SECOND.TGA", BAT_JOB_INPLACE},
    {"another file under the alias", 1, "OTHER.TGA", BAT_JOB_GO},
    {"a new file under the alias", 1, "PHOTO.BMP", BAT_JOB_GO},
  };
  for (const auto &c : cases) {
    std::string d = c.spelling == 1 ? std::string(shortName) : c.spelling == 2 ? upper : folder;
    BAT_JOBPATHS paths;
    EXPECT_EQ(c.result, BAT_JobPaths(d.c_str(), "photo.tga", c.output, &paths)) << c.what;
    // PHOTO.BMP is the one output in the table with no file on disk, and the identities of both
    // source and output are expected only when the output exists.
    bool exists = strcmp(c.output, "PHOTO.BMP") != 0;
    EXPECT_EQ(exists, paths.outId.known != 0) << c.what;
    EXPECT_EQ(exists, paths.inId.known != 0) << c.what << ": the source is asked when its output exists";
  }

  /* the sources of a run are asked when any output exists already, and only then */
  static const struct { const char *what; const char *outputs[2]; bool known; } runs[] = {
    {"every output new", {"PHOTO.BMP", "OTHER.BMP"}, false},
    {"one output there already", {"PHOTO.BMP", "SECOND.TGA"}, true},
  };
  for (const auto &r : runs) {
    BAT_JOBPATHS jobs[2];
    BAT_JobPaths(shortName, "photo.tga", r.outputs[0], &jobs[0]);
    BAT_JobPaths(shortName, "other.tga", r.outputs[1], &jobs[1]);
    // In the second run the first job's output is new, so BAT_JobPaths leaves its source without
    // an identity. The second job's output exists, and this call must then fill in the first job's
    // source too. Without it, photo.tga and SECOND.TGA would not be matched in the numbering
    // below.
    BAT_KnowRunSources(jobs, 2);
    EXPECT_EQ(r.known, jobs[0].inId.known != 0) << r.what;
    EXPECT_EQ(r.known, jobs[1].inId.known != 0) << r.what;
    ASSERT_TRUE(BAT_NumberRunFiles(jobs, 2)) << r.what;
    /* SECOND.TGA is photo.tga under another name: the first job's source */
    EXPECT_EQ(r.known ? BAT_JOB_TAKEN : BAT_JOB_GO, BAT_CheckAgainstRun(jobs, 2, 1)) << r.what;
  }
  // The folder must stop being the current one, and then be emptied, before RemoveDirectoryA can
  // succeed.
  SetCurrentDirectoryA(previous);
  DeleteFileA((folder + "\\SECOND.TGA").c_str());
  DeleteFileA((folder + "\\photo.tga").c_str());
  DeleteFileA((folder + "\\other.tga").c_str());
  RemoveDirectoryA(folder.c_str());
}

/* Files that exist are one file when their identities are equal, whatever their names; files
   still to be made are one file when their names are */
TEST(BatchPure, RunFilesAreNumberedByIdentity)
{
  // The known flag comes second here but last in BAT_FILEID, so the fields are passed one by one
  // wherever an identity is built.
  struct File { const char *name; int known; DWORD volume, high, low; };
  static const struct { const char *what; File a, b; bool same; } pairs[] = {
    {"one file, two spellings", {"C:\\LONGFO~1\\A.TGA", 1, 7, 0, 42}, {"C:\\Long Folder\\A.TGA", 1, 7, 0, 42}, true},
    {"one name, two files", {"C:\\IN\\A.TGA", 1, 7, 0, 42}, {"C:\\IN\\A.TGA", 1, 7, 0, 43}, false},
    {"same index, other volume", {"C:\\A.TGA", 1, 7, 0, 42}, {"D:\\A.TGA", 1, 8, 0, 42}, false},
    {"same low index, other high", {"C:\\A.TGA", 1, 7, 1, 42}, {"C:\\B.TGA", 1, 7, 2, 42}, false},
    {"an existing file and a name still to be made", {"C:\\A.TGA", 1, 7, 0, 42}, {"c:\\a.tga", 0, 0, 0, 0}, false},
    {"two names still to be made, cases apart", {"C:\\OUT\\A.BMP", 0, 0, 0, 0}, {"c:\\out\\a.bmp", 0, 0, 0, 0}, true},
  };
  for (const auto &p : pairs) {
    BAT_JOBPATHS job;
    memset(&job, 0, sizeof(job));
    lstrcpynA(job.inFull, p.a.name, MAX_PATH);
    lstrcpynA(job.outFull, p.b.name, MAX_PATH);
    job.inId = BAT_FILEID{p.a.volume, p.a.high, p.a.low, p.a.known};
    job.outId = BAT_FILEID{p.b.volume, p.b.high, p.b.low, p.b.known};
    ASSERT_TRUE(BAT_NumberRunFiles(&job, 1)) << p.what;
    EXPECT_EQ(p.same, job.inNo == job.outNo) << p.what;
    // The verdict must follow from the numbers: equal numbers for a job's source and output mean
    // in place, even where the two names differ.
    EXPECT_EQ(p.same ? BAT_JOB_INPLACE : BAT_JOB_GO, BAT_CheckAgainstRun(&job, 1, 0)) << p.what;
  }

  /* a run of 400 jobs drawn from a few files, each under several names, against the
     comparison of every pair */
  static const File files[] = {
    {"C:\\P\\A.TGA", 1, 7, 0, 1}, {"C:\\PICTUR~1\\A.TGA", 1, 7, 0, 1}, {"Z:\\x\\A.TGA", 1, 7, 0, 1},
    {"C:\\P\\B.TGA", 1, 7, 0, 2}, {"C:\\P\\B.TGA", 1, 9, 0, 2}, {"C:\\P\\C.TGA", 1, 7, 1, 1},
    {"C:\\OUT\\A.BMP", 0, 0, 0, 0}, {"c:\\out\\a.bmp", 0, 0, 0, 0}, {"C:\\OUT\\B.BMP", 0, 0, 0, 0},
  };
  const int jobs = 400;
  std::vector<BAT_JOBPATHS> run(jobs);
  // A fixed seed gives the same jobs on each run, so a failure can be repeated.
  unsigned rng = 5;
  auto pick = [&](char *name, BAT_FILEID *id) {
    // The index is taken from above the lowest 8 bits, because the low bits of this kind of
    // generator repeat after very short cycles.
    rng = rng * 1103515245u + 12345u;
    const File *f = &files[(rng >> 8) % (sizeof(files) / sizeof(files[0]))];
    lstrcpynA(name, f->name, MAX_PATH);
    *id = BAT_FILEID{f->volume, f->high, f->low, f->known};
    return f;
  };
  std::vector<const File *> chosen;
  for (auto &job : run) {
    memset(&job, 0, sizeof(job));
    // Source and output alternate, so an even index i in chosen is the source of job i / 2 and an
    // odd one its output; index 5 is the output of job 2.
    chosen.push_back(pick(job.inFull, &job.inId));
    chosen.push_back(pick(job.outFull, &job.outId));
  }
  ASSERT_TRUE(BAT_NumberRunFiles(run.data(), jobs));
  int wrong = 0;
  for (size_t i = 0; i < chosen.size() && wrong < 5; i++)
    for (size_t j = i + 1; j < chosen.size() && wrong < 5; j++) {
      const File *a = chosen[i], *b = chosen[j];
      // The expected answer is worked out without the numbering: a known and an unknown file
      // always differ, two known files compare volume and both index halves, and two unknown ones
      // compare names. The 800 entries make 319,600 pairs.
      bool same = a->known != b->known ? false
                  : a->known ? a->volume == b->volume && a->high == b->high && a->low == b->low
                             : lstrcmpiA(a->name, b->name) == 0;
      int na = i % 2 ? run[i / 2].outNo : run[i / 2].inNo;
      int nb = j % 2 ? run[j / 2].outNo : run[j / 2].inNo;
      if (same != (na == nb)) {
        ADD_FAILURE() << "'" << a->name << "' (" << na << ") and '" << b->name << "' (" << nb << ")";
        wrong++;
      }
    }
}

/* The run's files are numbered once: names that differ only in case share a number, any other
   two names do not, and a path that did not fit has none. Checked on a table of pairs, then on
   a run of 300 jobs whose 600 names are drawn from a few in every mixture of case, against
   the comparison of every pair. */
TEST(BatchPure, RunFilesAreNumberedByName)
{
  static const struct {
    const char *a, *b;
    bool same;
  } pairs[] = {
    {"C:\\IN\\A.TGA", "c:\\in\\a.tga", true},
    {"C:\\IN\\A.TGA", "C:\\IN\\A.TGA", true},
    {"C:\\IN\\\xC4.TGA", "C:\\IN\\\xE4.TGA", true},   /* letters with a mark, in both cases */
    {"C:\\IN\\A.TGA", "C:\\IN\\A.TG", false},
    {"C:\\IN\\A.TGA", "C:\\OUT\\A.TGA", false},
    {"C:\\IN\\A-B.TGA", "C:\\IN\\AB.TGA", false},
    {"", "", false},
    {"C:\\IN\\A.TGA", "", false},
  };
  for (const auto &p : pairs) {
    BAT_JOBPATHS job;
    // Zeroing leaves both identities unknown, which makes the numbering go by name.
    memset(&job, 0, sizeof(job));
    lstrcpynA(job.inFull, p.a, MAX_PATH);
    lstrcpynA(job.outFull, p.b, MAX_PATH);
    ASSERT_TRUE(BAT_NumberRunFiles(&job, 1)) << p.a;
    // Number 0 means that a path has no number, so two empty paths both hold 0 and still must not
    // count as one file.
    EXPECT_EQ(p.same, job.inNo != 0 && job.inNo == job.outNo) << "'" << p.a << "' and '" << p.b << "'";
    EXPECT_EQ(p.a[0] != 0, job.inNo != 0) << p.a;
    EXPECT_EQ(p.b[0] != 0, job.outNo != 0) << p.b;
  }

  static const char *const names[] = {"c:\\photos\\img_01.tga", "c:\\photos\\img_01.bmp",
                                      "c:\\photos\\img_1.tga", "c:\\out\\img_01.bmp",
                                      "c:\\photos\\a.b.tga", "c:\\photos\\a.bmp", ""};
  const int jobs = 300;
  std::vector<BAT_JOBPATHS> run(jobs);
  unsigned rng = 77;
  auto pick = [&](char *out) {
    rng = rng * 1103515245u + 12345u;
    const char *name = names[(rng >> 8) % (sizeof(names) / sizeof(names[0]))];
    size_t i = 0;
    for (; name[i]; i++) {
      rng = rng * 1103515245u + 12345u;
      // One generator bit per character chooses its case, so the same name turns up in many
      // mixtures. The cast keeps toupper within the values it is defined for.
      out[i] = (rng >> 12) & 1 ? (char)toupper((unsigned char)name[i]) : name[i];
    }
    out[i] = 0;
  };
  for (auto &job : run) {
    memset(&job, 0, sizeof(job));
    pick(job.inFull);
    pick(job.outFull);
  }
  ASSERT_TRUE(BAT_NumberRunFiles(run.data(), jobs));
  // The entries point into the jobs' own buffers, so run must not grow or shrink while this list
  // is in use.
  std::vector<std::pair<const char *, int>> files;
  for (const auto &job : run) {
    files.push_back({job.inFull, job.inNo});
    files.push_back({job.outFull, job.outNo});
  }
  int wrong = 0;
  for (size_t i = 0; i < files.size() && wrong < 5; i++)
    for (size_t j = i + 1; j < files.size() && wrong < 5; j++) {
      bool same = files[i].first[0] && files[j].first[0] && lstrcmpiA(files[i].first, files[j].first) == 0;
      // The check works both ways: equal names must share a nonzero number, and a shared number
      // must mean equal names. The outer limit stops the report after 5 wrong pairs out of
      // 179,700.
      if (same != (files[i].second != 0 && files[i].second == files[j].second)) {
        ADD_FAILURE() << "'" << files[i].first << "' (" << files[i].second << ") and '" << files[j].first
                      << "' (" << files[j].second << ")";
        wrong++;
      }
    }
}

/* Each job's output against the whole run: the source of any other job (read already or not)
   and the output of an earlier job that went ahead are never written over */
TEST(BatchPure, OutputsAgainstTheRun)
{
  // The opened flag matters only for an earlier job's output, which is protected once that job has
  // opened. Another job's source is protected whatever its flag says.
  struct Job { const char *in, *out; int opened; };
  static const struct {
    const char *what;
    std::vector<Job> jobs;
    int index;
    int want;
  } cases[] = {
    {"a new file", {{"C:\\A.TGA", "C:\\A.BMP", 0}}, 0, BAT_JOB_GO},
    {"its own source", {{"C:\\A.TGA", "c:\\a.tga", 0}}, 0, BAT_JOB_INPLACE},
    {"a later job's source", {{"C:\\X.TGA", "C:\\X.BMP", 0}, {"C:\\X.BMP", "C:\\X.BMP", 0}}, 0,
     BAT_JOB_TAKEN},
    {"an earlier job's source", {{"C:\\X.BMP", "C:\\X.BMP", 1}, {"C:\\X.TGA", "C:\\X.BMP", 0}}, 1,
     BAT_JOB_TAKEN},
    {"an earlier job's output", {{"C:\\A.B.TGA", "C:\\O\\A.BMP", 1}, {"C:\\A.C.TGA", "C:\\O\\A.BMP", 0}},
     1, BAT_JOB_TAKEN},
    {"an earlier job that never opened", {{"C:\\A.B.TGA", "C:\\O\\A.BMP", 0},
                                          {"C:\\A.C.TGA", "C:\\O\\A.BMP", 0}}, 1, BAT_JOB_GO},
    {"a later job's output is its own affair", {{"C:\\A.B.TGA", "C:\\O\\A.BMP", 0},
                                                {"C:\\A.C.TGA", "C:\\O\\A.BMP", 0}}, 0, BAT_JOB_GO},
    {"a path that did not fit", {{"C:\\A.TGA", "", 0}}, 0, BAT_JOB_TOOLONG},
  };
  for (const auto &c : cases) {
    std::vector<BAT_JOBPATHS> paths(c.jobs.size());
    for (size_t i = 0; i < c.jobs.size(); i++) {
      memset(&paths[i], 0, sizeof(paths[i]));
      lstrcpynA(paths[i].inFull, c.jobs[i].in, MAX_PATH);
      lstrcpynA(paths[i].outFull, c.jobs[i].out, MAX_PATH);
      paths[i].opened = c.jobs[i].opened;
    }
    // BAT_CheckAgainstRun needs the numbers of the whole run, later jobs included, so numbering
    // comes first. An empty output gets no number and is answered as too long.
    ASSERT_TRUE(BAT_NumberRunFiles(paths.data(), (int)paths.size())) << c.what;
    EXPECT_EQ(c.want, BAT_CheckAgainstRun(paths.data(), (int)paths.size(), c.index)) << c.what;
  }
}
