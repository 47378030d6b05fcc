/* The option sheet of Save As and its seven pages. Each page reads its settings once, in its
   constructor, enables its controls for the output types it applies to, and writes back only
   the values that changed, and only when Save is confirmed. The sheet copies the pages'
   values into the save request. */
#ifndef NPK_SAVEOPTS_H
#define NPK_SAVEOPTS_H
#include <windows.h>
#include "qvmfc.h"
#include "saverequest.h"
#include "scrsaver.h"

/* ---- the rules of the pages, as plain functions ---- */

/* The optimize page's quality table: slider position 0..19 -> luminance, chrominance */
void OptimizeQualities(int position, int *luminance, int *chrominance);
/* Stored values brought into range as the pages read them */
int SliderFromStored(int stored);          /* below 1 -> 0, 1..19, 20 and above -> 19 */
int QualityFromStored(int stored);         /* below 2 -> 1, 2..254, 255 and above -> 255 */
int RotationChoiceFromStored(int stored);  /* 90, 180, 270 -> 1, 2, 3; else 0 */
int ColourChoiceFromStored(int stored);    /* below 5 -> 0, 5..8 -> 1, else 2 */
int PassesChoiceFromStored(int stored);    /* below 4 -> 0, 4 -> 1, else 2 */
int CommentModeFromStored(int stored);     /* 0 or 1; anything else 0 */
/* A typed quality held to 1..255; *clamped tells whether it had to be */
int ClampQuality(int value, BOOL *clamped);

/* The comment a save writes: the request's commentMode, commentChanged and comment from the
   page's mode, the new comment typed and the image's current comment. FALSE without
   memory (the request is then left without a new comment). */
BOOL BuildCommentFor(int mode, LPCSTR newComment, LPCSTR current, SaveRequest &req);

/* the last comment's setting is read into 260 bytes: the edit holds no more than fits */
enum { kCommentChars = 259 };

/* The page classes live in their own namespace: the JPEG plug-in has an optimize page of
   the same name, and programs that link both (the benchmarks) must not mix them up. */
namespace npk {

/* ---- the page base ---- */

class CAdvPropertyPage : public CPropertyPage {
public:
  explicit CAdvPropertyPage(UINT templateId);
  /* A new output type: stored, and the controls updated at once when this is the page
     shown (the others update when they are shown). */
  void SetFormat(CPropertyPage *active, DWORD tag);
  /* The data exchange when the page's window exists; TRUE when there is none. */
  BOOL UpdateDataIfCreated(BOOL save);

  virtual void SaveSettings() {}
  virtual void UpdateControls() {}
  virtual void LoadSettings() {}

  DWORD format;
  BOOL formatSet;
  BOOL loaded;
  BOOL controlsEnabled;

protected:
  virtual BOOL OnSetActive();
  /* Enables or disables the controls (each only when its state differs) */
  void EnableControls(const int *ids, int count, BOOL enable);
};

class COptimizeProp : public CAdvPropertyPage {
public:
  COptimizeProp();
  virtual void SaveSettings();
  virtual void UpdateControls();
  virtual void LoadSettings();
  int slider, showAdvanced, luminance, chrominance;

protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange *dx);
  virtual BOOL OnCommand(UINT id, UINT code, HWND control);
  virtual void OnHScroll(UINT code, UINT pos, HWND bar);

private:
  void ShowAdvanced();
  void QualityLeft(int id);
  int m_slider, m_showAdvanced, m_luminance, m_chrominance;   /* as read */
  CSliderCtrl m_track;
  CSpinButtonCtrl m_lumSpin, m_chromSpin;
};

class CEncryptProp : public CAdvPropertyPage {
public:
  CEncryptProp();
  virtual ~CEncryptProp();
  virtual void SaveSettings();
  virtual void UpdateControls();
  virtual void LoadSettings();
  char password[9];
  char verify[9];

protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange *dx);

private:
  char m_password[9];
};

class CRotateProp : public CAdvPropertyPage {
public:
  CRotateProp();
  virtual void SaveSettings();
  virtual void UpdateControls();
  virtual void LoadSettings();
  int choice, mirror;

protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange *dx);

private:
  int m_choice, m_mirror;
};

class CColorProp : public CAdvPropertyPage {
public:
  CColorProp();
  virtual void SaveSettings();
  virtual void UpdateControls();
  virtual void LoadSettings();
  int choice;

protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange *dx);

private:
  int m_choice;
};

class CCommentProp : public CAdvPropertyPage {
public:
  CCommentProp();
  virtual ~CCommentProp();
  virtual void SaveSettings();
  virtual void UpdateControls();
  virtual void LoadSettings();
  /* The image's comment, shown as the current one */
  void SetCurrentComment(LPCSTR text);
  BOOL BuildComment(SaveRequest &req);
  int mode;
  char newComment[kCommentChars + 1];
  char *current;

protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange *dx);
  virtual BOOL OnCommand(UINT id, UINT code, HWND control);

private:
  int m_storedMode;
  char m_newComment[kCommentChars + 1];
};

class CProgressiveProp : public CAdvPropertyPage {
public:
  CProgressiveProp();
  virtual void SaveSettings();
  virtual void UpdateControls();
  virtual void LoadSettings();
  int choice;

protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange *dx);

private:
  int m_choice;
};

class CScrSaverProp : public CAdvPropertyPage {
public:
  CScrSaverProp();
  virtual void SaveSettings();
  virtual void UpdateControls();
  virtual void LoadSettings();
  char scheme[260];
  ScrSaverList list;

protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange *dx);

private:
  char m_scheme[260];
};

/* ---- the sheet ---- */

class CSaveOptSheet : public CPropertySheet {
public:
  CSaveOptSheet(UINT captionId, SaveRequest &req, HWND parent, UINT firstPage = 0);
  /* A new output type for every page, when it differs from the last one */
  void SetFormat(DWORD tag);
  /* The pages' values into the request; when saving, every page then writes its changed
     settings. FALSE, with nothing written, when the password page refused: the passwords
     differ, or protection is asked for (the request's applyPassword) and no password was
     given. */
  BOOL DoDataExchange(BOOL save);
  /* The sheet inside the Save As dialog */
  BOOL CreateChild(HWND parent);

  COptimizeProp optimize;
  CEncryptProp encrypt;
  CRotateProp rotate;
  CColorProp colour;
  CCommentProp comment;
  CProgressiveProp progressive;
  CScrSaverProp saver;

protected:
  virtual void OnInitDialog();

private:
  BOOL ProtectionHasPassword();
  static LRESULT CALLBACK HelpHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
  SaveRequest &m_req;
  DWORD m_format;
  BOOL m_formatSet;
};

}  // namespace npk

using npk::CAdvPropertyPage;
using npk::COptimizeProp;
using npk::CEncryptProp;
using npk::CRotateProp;
using npk::CColorProp;
using npk::CCommentProp;
using npk::CProgressiveProp;
using npk::CScrSaverProp;
using npk::CSaveOptSheet;

/* The page settings' names */
#define NPK_SET_SLIDER      "OPTISLIDESETTING"
#define NPK_SET_ADVANCED    "OPTISHOWADVANCED"
#define NPK_SET_LUMINANCE   "LUMINANCE"
#define NPK_SET_CHROMINANCE "CHROMINANCE"
#define NPK_SET_PASSWORD    "PASSWORD"
#define NPK_SET_ROTATION    "ROTATION"
#define NPK_SET_MIRROR      "MIRROR"
#define NPK_SET_BMPCOLOR    "BMPCOLOR"
#define NPK_SET_COMMENTMODE "COMMENTMODE"
#define NPK_SET_LASTCOMMENT "LASTCOMMENT"
#define NPK_SET_PASSES      "PROGPASSES"
#define NPK_SET_SCHEME      "SCHEME"

#endif
