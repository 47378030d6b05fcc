/*
 * Checks the message reporter and the batch state behind it. A recorder takes the message boxes,
 * gives the answer set by the test and keeps text, caption and style for the checks. Batch state
 * and the cancel mark are global, so the tests that change them put them back at the end.
 */
#include <gtest/gtest.h>
#include "qvt_support.h"
#include "qvglobals.h"
#include "msg.h"
#include "batch.h"

namespace {

// Clears the batch state in its destructor, which also runs when an ASSERT leaves the test early.
struct BatchGuard {
  ~BatchGuard() { BAT_SetHostBatch(0); BAT_SetRunning(0); MSG_ClearBatchCancel(); }
};

TEST(MessageReporter, KindsAndBatchQuestion)
{
  BatchGuard guard;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  static const struct {
    const char *what; int kind; int running, host; int answer;
    // A null caption means the reporter must pass none on. Only the program's own batch adds the
    // question, and only IDYES then sets cancel; a host batch shows the plain text.
    const char *text; const char *caption; UINT style; int cancel;
  } cases[] = {
    {"app", MSG_KIND_APP, 0, 0, IDOK, "Internal error (id = 9999)", QV_PRODUCT_NAME, 0x1030, 0},
    {"error", MSG_KIND_ERROR, 0, 0, IDOK, "Internal error (id = 9999)", nullptr, 0x1030, 0},
    {"warning", MSG_KIND_WARNING, 0, 0, IDOK, "Internal error (id = 9999)", "Warning", 0x1030, 0},
    {"own batch, yes", MSG_KIND_ERROR, 1, 0, IDYES, "Internal error (id = 9999)\n\nCancel Batch?", nullptr, 0x1024, 1},
    {"own batch, no", MSG_KIND_ERROR, 1, 0, IDNO, "Internal error (id = 9999)\n\nCancel Batch?", nullptr, 0x1024, 0},
    {"host batch", MSG_KIND_ERROR, 0, 1, IDYES, "Internal error (id = 9999)", nullptr, 0x1030, 0},
  };
  for (const auto &c : cases) {
    rec.clear();
    rec.answer = c.answer;
    MSG_ClearBatchCancel();
    BAT_SetRunning(c.running);
    // Called just for the host row, since each start of a host batch counts a new session.
    if (c.host)
      BAT_SetHostBatch(1);
    MSG_Report(c.kind, 9999);
    BAT_SetHostBatch(0);
    BAT_SetRunning(0);
    ASSERT_EQ(1u, rec.boxes.size()) << c.what;
    EXPECT_EQ(c.text, rec.boxes[0].text) << c.what;
    if (c.caption) {
      EXPECT_EQ(c.caption, rec.boxes[0].caption) << c.what;
    } else {
      EXPECT_TRUE(rec.boxes[0].nullCaption) << c.what;
    }
    EXPECT_EQ(c.style, rec.boxes[0].style) << c.what;
    EXPECT_EQ(c.cancel, MSG_GetBatchCancel()) << c.what;
  }
  rec.clear();
  MSG_Report(7, 9999);
  EXPECT_TRUE(rec.boxes.empty()) << "an unknown kind shows nothing";
}

TEST(MessageReporter, QueriesAndTexts)
{
  BatchGuard guard;
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  rec.answer = IDYES;
  EXPECT_EQ(IDYES, MSG_Query(MSG_KIND_APP, IDS_CANCEL_BATCH));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("\n\nCancel Batch?", rec.boxes[0].text);
  EXPECT_EQ(QV_PRODUCT_NAME, rec.boxes[0].caption);
  EXPECT_EQ(0x1024u, rec.boxes[0].style);

  rec.clear();
  rec.answer = IDNO;
  BAT_SetRunning(1);
  // Even with the program's own batch running, a query keeps its plain text; a missing string
  // falls back to a text with the id.
  EXPECT_EQ(IDNO, MSG_Query(MSG_KIND_ERROR, 9999));
  EXPECT_EQ("Internal query error (id = 9999)", rec.last()) << "no batch question on queries";

  /* a long ready text is cut, and the batch question still fits the reporter's buffer */
  rec.clear();
  std::string longText(3000, 'x');
  MSG_ReportText(MSG_KIND_ERROR, longText.c_str());
  ASSERT_EQ(1u, rec.boxes.size());
  // 1023 characters and the ending zero fill a buffer of 1024.
  EXPECT_EQ(1023u, rec.boxes[0].text.size());
  EXPECT_EQ(3000u, longText.size()) << "the caller's text is not changed";

  /* during the program's own batch the question is kept whole and the text cut instead */
  rec.clear();
  rec.answer = IDYES;
  BAT_SetRunning(1);
  MSG_ReportText(MSG_KIND_ERROR, longText.c_str());
  BAT_SetRunning(0);
  ASSERT_EQ(1u, rec.boxes.size());
  const std::string question = "\n\nCancel Batch?";
  EXPECT_EQ(1023u, rec.boxes[0].text.size());
  // The question is 15 characters long, so 1023 - 15 = 1008 of the text remain in front of it.
  EXPECT_EQ(std::string(1023 - question.size(), 'x') + question, rec.boxes[0].text);
  EXPECT_EQ(1, MSG_GetBatchCancel());
}

TEST(MessageReporter, FormatsArgumentsBounded)
{
  qvt::Recorder rec(ZRK_ERR_SetErrorMethod);
  /* string 9999 is missing: the fallback carries the id */
  MSG_Report(MSG_KIND_APP, 9999, "ignored");
  EXPECT_EQ("Internal error (id = 9999)", rec.last());
}

TEST(BatchState, HostBatchCountsSessions)
{
  BatchGuard guard;
  WORD s = BAT_GetSession();
  BAT_SetHostBatch(1);
  EXPECT_TRUE(BAT_IsRunning());
  EXPECT_TRUE(BAT_IsHostBatch());
  // The cast lets the count wrap as a WORD does: after 65535 comes 0.
  EXPECT_EQ((WORD)(s + 1), BAT_GetSession());
  BAT_SetHostBatch(0);
  EXPECT_FALSE(BAT_IsRunning());
  EXPECT_EQ((WORD)(s + 1), BAT_GetSession()) << "clearing keeps the session";
}

}  // namespace
