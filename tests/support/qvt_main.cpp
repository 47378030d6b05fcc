/* The one main of every test program (qv_add_test compiles it into each): the steps of the
   program's set-up (qvt::StartUp), the tests, the tear-down. The folders of the test's
   fixtures and written files come from the test's build (qv_add_test's FIXTURES and
   READ_BACK). */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "qvt_startup.h"
#include "qvt_support.h"
#ifdef QVT_PROGRAM
#include "qvt_program.h"
#endif

#ifndef QVT_FIXTURES
#define QVT_FIXTURES ""
#endif
#ifndef QVT_WRITTEN
#define QVT_WRITTEN ""
#endif

namespace qvt {

/* the steps, the last declared first (a function's static: steps are declared while static
   objects are made, in no order across files) */
static StartUp *&Steps()
{
  static StartUp *steps = nullptr;
  return steps;
}

StartUp::StartUp(const char *what, SetUpFn setUp, TearDownFn tearDown)
    : what_(what), setUp_(setUp), tearDown_(tearDown), next_(Steps()), done_(false)
{
  Steps() = this;
}

bool StartUp::SetUpAll(void)
{
  /* in the order declared */
  std::vector<StartUp *> order;
  for (StartUp *s = Steps(); s; s = s->next_)
    order.insert(order.begin(), s);
  for (StartUp *s : order) {
    if (s->setUp_ && !s->setUp_()) {
      fprintf(stderr, "set-up failed: %s\n", s->what_);
      return false;
    }
    s->done_ = true;
  }
  return true;
}

void StartUp::TearDownAll(void)
{
  for (StartUp *s = Steps(); s; s = s->next_)
    if (s->done_ && s->tearDown_)
      s->tearDown_();
}

static std::string InFolder(const char *folder, const std::string &name)
{
  std::string path = BuildPath(folder);
  return name.empty() || path.empty() ? path : path + "\\" + name;
}

std::string FixturePath(const std::string &name) { return InFolder(QVT_FIXTURES, name); }
std::string WrittenPath(const std::string &name) { return InFolder(QVT_WRITTEN, name); }

}  // namespace qvt

int main(int argc, char **argv)
{
#ifdef QVT_PROGRAM
  qvt::ProgramModule();
#endif
  /* what the read-back check reads: none may be left from an earlier run */
  if (*QVT_WRITTEN)
    qvt::EmptyFolder(qvt::WrittenPath(""), "");
  if (!qvt::StartUp::SetUpAll())
    return 1;
  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  qvt::StartUp::TearDownAll();
  return rc;
}
