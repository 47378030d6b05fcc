/* Test support: the set-up of a test program. Every test program has the one main
   (qvt_main.cpp); what a program needs before its first test (its module, a registry of
   types, a library bound) is a StartUp object beside the tests that need it. */
#ifndef QVT_STARTUP_H
#define QVT_STARTUP_H

namespace qvt {

/* One step of the set-up, declared as an object of static duration. The main runs every
   step's setUp before the tests and every tearDown after them, in the reverse order. A setUp
   that returns false ends the program before any test, with the step's name. */
class StartUp {
public:
  typedef bool (*SetUpFn)(void);
  typedef void (*TearDownFn)(void);
  StartUp(const char *what, SetUpFn setUp, TearDownFn tearDown = nullptr);
  StartUp(const StartUp &) = delete;
  StartUp &operator=(const StartUp &) = delete;

  /* For the main: every step's set-up (false when one failed), and every tear-down */
  static bool SetUpAll(void);
  static void TearDownAll(void);

private:
  const char *what_;
  SetUpFn setUp_;
  TearDownFn tearDown_;
  StartUp *next_;
  bool done_;
};

}  // namespace qvt

#endif
