/* The Save As option sheet and its pages. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "saveopts.h"
#include "savedlg.h"
#include "settings.h"
#include "notice.h"
#include "npkres.h"
#include "kvxn13.h"

/* ---- rules ---- */

static const BYTE kQualities[20][2] = {{8, 10},  {11, 13}, {14, 16}, {16, 18}, {20, 22}, {22, 26}, {24, 28},
                                       {26, 30}, {28, 32}, {30, 34}, {34, 38}, {38, 42}, {42, 46}, {48, 52},
                                       {54, 56}, {60, 62}, {66, 68}, {74, 74}, {82, 82}, {90, 90}};

// Positions outside the 20 rows of the table are taken as the nearest one: 0 gives 8 and 10, while
// 25 is read as 19 and gives 90 and 90.
void OptimizeQualities(int position, int *luminance, int *chrominance)
{
  if (position < 0)
    position = 0;
  if (position > 19)
    position = 19;
  *luminance = kQualities[position][0];
  *chrominance = kQualities[position][1];
}

int SliderFromStored(int stored)
{
  return stored < 1 ? 0 : stored >= 20 ? 19 : stored;
}

int QualityFromStored(int stored)
{
  return stored < 2 ? 1 : stored >= 255 ? 255 : stored;
}

// The choice is the radio button's index, and choice * 90 gives the degrees back: 270 becomes 3,
// and 3 * 90 is 270. A stored value other than 90, 180 or 270 counts as no rotation.
int RotationChoiceFromStored(int stored)
{
  return stored == 90 ? 1 : stored == 180 ? 2 : stored == 270 ? 3 : 0;
}

// Stored as bits per pixel: up to 4 gives choice 0, 5 to 8 choice 1, more choice 2.
// BitsOfColourChoice goes the other way, so a stored 16 is used as 24.
int ColourChoiceFromStored(int stored)
{
  return stored < 5 ? 0 : stored <= 8 ? 1 : 2;
}

// The choice is the number of passes less 3, held to 0 to 2: a stored 4 gives 1, and 9 gives 2,
// which stands for five passes.
int PassesChoiceFromStored(int stored)
{
  return stored < 4 ? 0 : stored == 4 ? 1 : 2;
}

int CommentModeFromStored(int stored)
{
  return stored == 1 ? 1 : 0;
}

// clamped, when given, tells the caller that the value was out of range: 300 returns 255 with
// TRUE, 255 returns 255 with FALSE.
int ClampQuality(int value, BOOL *clamped)
{
  int v = value < 1 ? 1 : value > 255 ? 255 : value;
  if (clamped)
    *clamped = v != value;
  return v;
}

/* Removes the first occurrence of t from s, with up to two CR or LF after it when at least
   two characters follow it. TRUE when t was there. */
static BOOL RemoveText(char *s, const char *t)
{
  size_t tn = strlen(t);
  char *at = tn ? strstr(s, t) : NULL;
  if (!at)
    return FALSE;
  char *end = at + tn;
  if (strlen(end) >= 2) {
    if (*end == '\r' || *end == '\n') {
      end++;
      if (*end == '\r' || *end == '\n')
        end++;
    }
  }
  memmove(at, end, strlen(end) + 1);
  return TRUE;
}

// Mode 1 replaces the comment by the new one, even when that is empty. Mode 0 puts the new comment
// and a stamp in front of the old text, after taking out what an earlier save put there, so that
// repeated saves do not pile up. FALSE means that memory ran out or the request did not take the
// text; except in mode 1, commentChanged is then 0.
BOOL BuildCommentFor(int mode, LPCSTR newComment, LPCSTR current, SaveRequest &req)
{
  if (!newComment)
    newComment = "";
  if (!current)
    current = "";
  req.commentMode = mode;
  if (mode == 1) {
    req.commentChanged = 1;
    return req.SetComment(newComment, (DWORD)strlen(newComment));
  }
  const char *p = newComment;
  while (*p && isspace((unsigned char)*p))
    p++;
  // With nothing to add and none of these three options on, the request's comment stays as it
  // came. A new comment of blanks alone counts as nothing here.
  if (!req.applyOptimize && !req.applyRotation && !req.applyPassword && !*p) {
    req.commentChanged = 0;
    return TRUE;
  }
  req.commentChanged = 1;
  /* the old comment without the new one in front of it and without the old stamps */
  size_t newLen = strlen(newComment), oldLen = strlen(current);
  char *cleaned = (char *)malloc(oldLen + 1);
  if (!cleaned) {
    req.commentChanged = 0;
    return FALSE;
  }
  memcpy(cleaned, current, oldLen + 1);
  char optimized[64], enhanced[64];
  NPK_LoadString(IDS_STAMP_OPTIMIZED, optimized, sizeof(optimized));
  NPK_LoadString(IDS_STAMP_ENHANCED, enhanced, sizeof(enhanced));
  BOOL hadStamp = FALSE;
  // An old comment identical to the new one is dropped whole, or the text would appear twice.
  if (strcmp(cleaned, newComment) == 0) {
    cleaned[0] = 0;
  } else {
    // The new comment is removed only where it stands at the very front and ends at a line break:
    // with "cat" as the new comment, "cat\r\nold" becomes "old", while "cats" is kept.
    if (newLen && strncmp(cleaned, newComment, newLen) == 0 &&
        (cleaned[newLen] == '\r' || cleaned[newLen] == '\n'))
      RemoveText(cleaned, newComment);
    // The result is kept: an image that already bore this stamp gets it again even when this save
    // does not optimize.
    hadStamp = RemoveText(cleaned, optimized);
    RemoveText(cleaned, enhanced);
  }
  /* the line break the image object put after each comment it collected is no part of
     them: kept, it would add an empty line on every save */
  size_t cut = strlen(cleaned);
  while (cut && (cleaned[cut - 1] == '\r' || cleaned[cut - 1] == '\n'))
    cleaned[--cut] = 0;
  const char *stamp = req.applyOptimize || hadStamp ? optimized : enhanced;
  size_t cleanLen = strlen(cleaned);
  // Room for both line breaks is counted even when they are left out. With a new comment of 5
  // characters, a stamp of 9 and an old text of 7 the sum is 5 + 2 + 9 + 2 + 7 = 25, and one more
  // byte is allocated for the terminator.
  size_t total = newLen + 2 + strlen(stamp) + 2 + cleanLen;
  char *text = (char *)malloc(total + 1);
  BOOL ok = FALSE;
  if (text) {
    // The result reads new comment, stamp, old text, with a line break only next to parts that are
    // there.
    snprintf(text, total + 1, "%s%s%s%s%s", newComment, newLen ? "\r\n" : "", stamp, cleanLen ? "\r\n" : "",
             cleaned);
    ok = req.SetComment(text, (DWORD)strlen(text));
    free(text);
  }
  free(cleaned);
  if (!ok)
    req.commentChanged = 0;
  return ok;
}

namespace npk {

/* ---- page base ---- */

CAdvPropertyPage::CAdvPropertyPage(UINT templateId)
  : CPropertyPage(templateId), format(0), formatSet(FALSE), loaded(FALSE), controlsEnabled(TRUE)
{
}

// The tag is remembered for each page, but only the active page's controls are changed at once;
// the others catch up in OnSetActive. formatSet is needed because 0 is both the starting value of
// format and the BMP tag: without it a first call with 0 would be taken as no change.
void CAdvPropertyPage::SetFormat(CPropertyPage *active, DWORD tag)
{
  if (formatSet && format == tag)
    return;
  format = tag;
  formatSet = TRUE;
  if (active == this && m_hWnd)
    UpdateControls();
}

// A page that was never shown has no window; its members then still hold the loaded settings,
// which count as valid.
BOOL CAdvPropertyPage::UpdateDataIfCreated(BOOL save)
{
  return m_hWnd ? UpdateData(save) : TRUE;
}

BOOL CAdvPropertyPage::OnSetActive()
{
  BOOL r = CPropertyPage::OnSetActive();
  UpdateControls();
  return r;
}

void CAdvPropertyPage::EnableControls(const int *ids, int count, BOOL enable)
{
  for (int i = 0; i < count; i++) {
    HWND h = GetDlgItem(ids[i]);
    if (h && (::IsWindowEnabled(h) != 0) != (enable != 0))
      ::EnableWindow(h, enable);
  }
}

#define COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

/* ---- Optimize ---- */

COptimizeProp::COptimizeProp()
  : CAdvPropertyPage(IDD_OPT_OPTIMIZE), slider(10), showAdvanced(0), luminance(30), chrominance(34), m_slider(10),
    m_showAdvanced(0), m_luminance(30), m_chrominance(34)
{
  LoadSettings();
}

// The page keeps two sets of values: the working ones and, with m_ in front, the ones last loaded
// or stored, which SaveSettings compares against. The constructor loads them so that a page never
// opened still has valid values; the loaded flag turns the later call from OnInitDialog into a
// no-op, so it cannot undo changes.
void COptimizeProp::LoadSettings()
{
  if (loaded)
    return;
  // The corrected value goes into both sets, so a stored number out of range is not rewritten
  // until the user changes the setting.
  m_slider = slider = SliderFromStored(NPK_GetSetting(NPK_SET_SLIDER, 10));
  m_showAdvanced = showAdvanced = NPK_GetSetting(NPK_SET_ADVANCED, 0) ? 1 : 0;
  m_luminance = luminance = QualityFromStored(NPK_GetSetting(NPK_SET_LUMINANCE, 30));
  m_chrominance = chrominance = QualityFromStored(NPK_GetSetting(NPK_SET_CHROMINANCE, 34));
  loaded = TRUE;
}

void COptimizeProp::SaveSettings()
{
  if (slider != m_slider)
    NPK_SetSetting(NPK_SET_SLIDER, m_slider = slider);
  if (showAdvanced != m_showAdvanced)
    NPK_SetSetting(NPK_SET_ADVANCED, m_showAdvanced = showAdvanced);
  if (luminance != m_luminance)
    NPK_SetSetting(NPK_SET_LUMINANCE, m_luminance = luminance);
  if (chrominance != m_chrominance)
    NPK_SetSetting(NPK_SET_CHROMINANCE, m_chrominance = chrominance);
}

void COptimizeProp::UpdateControls()
{
  static const int ids[] = {IDC_OPT_GROUP,     IDC_OPT_BETTER,      IDC_OPT_LOWER,      IDC_OPT_SLIDER, IDC_OPT_LEAST,
                            IDC_OPT_MOST,      IDC_OPT_ADVANCED,    IDC_OPT_LUM_LABEL,  IDC_OPT_LUMINANCE,
                            IDC_OPT_LUM_SPIN,  IDC_OPT_CHROM_LABEL, IDC_OPT_CHROMINANCE, IDC_OPT_CHROM_SPIN};
  controlsEnabled = format != 0;
  EnableControls(ids, COUNT(ids), controlsEnabled);
}

BOOL COptimizeProp::OnInitDialog()
{
  CAdvPropertyPage::OnInitDialog();
  LoadSettings();
  m_track.Attach(GetDlgItem(IDC_OPT_SLIDER));
  m_lumSpin.Attach(GetDlgItem(IDC_OPT_LUM_SPIN));
  m_chromSpin.Attach(GetDlgItem(IDC_OPT_CHROM_SPIN));
  m_track.SetRange(0, 19, TRUE);
  m_track.SetPos(slider);
  // The ranges come before the positions: an up-down control starts with a range that ends at 100,
  // and a quality of 200 set first would be cut.
  m_lumSpin.SetRange(1, 255);
  m_chromSpin.SetRange(1, 255);
  SendDlgItemMessage(IDC_OPT_LUMINANCE, EM_LIMITTEXT, 3);
  SendDlgItemMessage(IDC_OPT_CHROMINANCE, EM_LIMITTEXT, 3);
  m_lumSpin.SetPos(luminance);
  m_chromSpin.SetPos(chrominance);
  ShowAdvanced();
  return TRUE;
}

void COptimizeProp::ShowAdvanced()
{
  char text[32];
  NPK_LoadString(showAdvanced ? IDS_ADVANCED_SHOWN : IDS_ADVANCED_HIDDEN, text, sizeof(text));
  SetDlgItemText(IDC_OPT_ADVANCED, text);
  static const int ids[] = {IDC_OPT_LUMINANCE,   IDC_OPT_LUM_LABEL,   IDC_OPT_LUM_SPIN,
                            IDC_OPT_CHROMINANCE, IDC_OPT_CHROM_LABEL, IDC_OPT_CHROM_SPIN};
  for (int id : ids)
    ShowDlgItem(id, showAdvanced);
}

void COptimizeProp::QualityLeft(int id)
{
  char text[10] = "";
  GetDlgItemText(id, text, sizeof(text));
  BOOL clamped = FALSE;
  // An empty or non-numeric field reads as 0 and becomes 1; 300 becomes 255. Both set clamped, so
  // the user hears a beep and is sent back to the field.
  int v = ClampQuality(atoi(text), &clamped);
  if (id == IDC_OPT_LUMINANCE) {
    luminance = v;
    m_lumSpin.SetPos(v);
  } else {
    chrominance = v;
    m_chromSpin.SetPos(v);
  }
  if (clamped) {
    MessageBeep(MB_ICONEXCLAMATION);
    ::SetFocus(GetDlgItem(id));
  }
}

BOOL COptimizeProp::OnCommand(UINT id, UINT code, HWND)
{
  if (id == IDC_OPT_ADVANCED && code == BN_CLICKED) {
    showAdvanced = !showAdvanced;
    ShowAdvanced();
    return TRUE;
  }
  if ((id == IDC_OPT_LUMINANCE || id == IDC_OPT_CHROMINANCE) && code == EN_KILLFOCUS) {
    QualityLeft((int)id);
    return TRUE;
  }
  return FALSE;
}

void COptimizeProp::OnHScroll(UINT, UINT, HWND bar)
{
  if (bar != m_track.GetSafeHwnd())
    return;
  int pos = m_track.GetPos();
  // Only a real move replaces the qualities: a scroll message that leaves the slider where it was
  // must not overwrite values typed by hand. Moving it to 10 sets 34 and 38.
  if (pos != slider) {
    slider = pos;
    OptimizeQualities(pos, &luminance, &chrominance);
    m_lumSpin.SetPos(luminance);
    m_chromSpin.SetPos(chrominance);
  }
}

void COptimizeProp::DoDataExchange(CDataExchange *dx)
{
  DDX_Text(dx, IDC_OPT_LUMINANCE, luminance);
  DDV_MinMaxInt(dx, luminance, 1, 255);
  DDX_Text(dx, IDC_OPT_CHROMINANCE, chrominance);
  DDV_MinMaxInt(dx, chrominance, 1, 255);
}

/* ---- Password Protect ---- */

CEncryptProp::CEncryptProp() : CAdvPropertyPage(IDD_OPT_ENCRYPT)
{
  memset(password, 0, sizeof(password));
  memset(verify, 0, sizeof(verify));
  memset(m_password, 0, sizeof(m_password));
  LoadSettings();
}

CEncryptProp::~CEncryptProp()
{
  // SecureZeroMemory is used because a plain memset of memory about to go away may be removed by
  // the optimizer.
  SecureZeroMemory(password, sizeof(password));
  SecureZeroMemory(verify, sizeof(verify));
  SecureZeroMemory(m_password, sizeof(m_password));
}

void CEncryptProp::LoadSettings()
{
  if (loaded)
    return;
  NPK_GetPasswordSetting(NPK_SET_PASSWORD, password);
  // verify starts equal to the stored password, so a page shown but left untouched passes the
  // comparison in DoDataExchange.
  memcpy(verify, password, sizeof(verify));
  memcpy(m_password, password, sizeof(m_password));
  loaded = TRUE;
}

void CEncryptProp::SaveSettings()
{
  // The sheet calls this only after its password checks have passed, so a mismatched entry does
  // not reach the settings.
  if (strcmp(password, m_password) != 0) {
    NPK_SetPasswordSetting(NPK_SET_PASSWORD, password);
    memcpy(m_password, password, sizeof(m_password));
  }
}

void CEncryptProp::UpdateControls()
{
  static const int ids[] = {IDC_ENC_PASSWORD_LBL, IDC_ENC_PASSWORD, IDC_ENC_VERIFY_LBL, IDC_ENC_VERIFY};
  controlsEnabled = IsKvxTag(format);
  EnableControls(ids, COUNT(ids), controlsEnabled);
}

BOOL CEncryptProp::OnInitDialog()
{
  CAdvPropertyPage::OnInitDialog();
  LoadSettings();
  SendDlgItemMessage(IDC_ENC_PASSWORD, EM_LIMITTEXT, 8);
  SendDlgItemMessage(IDC_ENC_VERIFY, EM_LIMITTEXT, 8);
  SetDlgItemText(IDC_ENC_PASSWORD, password);
  SetDlgItemText(IDC_ENC_VERIFY, password);
  return TRUE;
}

// The exchange goes through local buffers, so the members change only when the controls were read
// without failure. The two entries are then compared, case included; on a mismatch the user is
// told and the exchange fails, which keeps the dialog open through the sheet's DoDataExchange.
void CEncryptProp::DoDataExchange(CDataExchange *dx)
{
  char p[32], v[32];
  if (!dx->m_bSaveAndValidate) {
    lstrcpynA(p, password, sizeof(p));
    lstrcpynA(v, verify, sizeof(v));
  }
  DDX_Text(dx, IDC_ENC_PASSWORD, p, sizeof(p));
  DDV_MaxChars(dx, p, 8);
  DDX_Text(dx, IDC_ENC_VERIFY, v, sizeof(v));
  DDV_MaxChars(dx, v, 8);
  if (dx->m_bSaveAndValidate && !dx->m_bFailed) {
    lstrcpynA(password, p, sizeof(password));
    lstrcpynA(verify, v, sizeof(verify));
    if (strcmp(password, verify) != 0) {
      char text[160], caption[64];
      NPK_LoadString(IDS_PASSWORD_MISMATCH, text, sizeof(text));
      NPK_LoadString(IDS_PLUGIN_CAPTION, caption, sizeof(caption));
      NPK_MessageBox(m_hWnd, text, caption, MB_OK | MB_ICONSTOP);
      dx->Fail();
    }
  }
  SecureZeroMemory(p, sizeof(p));
  SecureZeroMemory(v, sizeof(v));
}

/* ---- Rotate ---- */

CRotateProp::CRotateProp() : CAdvPropertyPage(IDD_OPT_ROTATE), choice(0), mirror(0), m_choice(0), m_mirror(0)
{
  LoadSettings();
}

void CRotateProp::LoadSettings()
{
  if (loaded)
    return;
  m_choice = choice = RotationChoiceFromStored(NPK_GetSetting(NPK_SET_ROTATION, 0));
  m_mirror = mirror = NPK_GetSetting(NPK_SET_MIRROR, 0) ? 1 : 0;
  loaded = TRUE;
}

void CRotateProp::SaveSettings()
{
  if (choice != m_choice)
    NPK_SetSetting(NPK_SET_ROTATION, (m_choice = choice) * 90);
  if (mirror != m_mirror)
    NPK_SetSetting(NPK_SET_MIRROR, m_mirror = mirror);
}

void CRotateProp::UpdateControls()
{
  static const int ids[] = {IDC_ROT_GROUP, IDC_ROT_NONE, IDC_ROT_90, IDC_ROT_180, IDC_ROT_270, IDC_ROT_THEN,
                            IDC_ROT_MIRROR};
  // Rotation applies to every type offered, so the format is not looked at.
  controlsEnabled = TRUE;
  EnableControls(ids, COUNT(ids), TRUE);
}

BOOL CRotateProp::OnInitDialog()
{
  CAdvPropertyPage::OnInitDialog();
  LoadSettings();
  return TRUE;
}

void CRotateProp::DoDataExchange(CDataExchange *dx)
{
  DDX_Radio(dx, IDC_ROT_NONE, choice);
  DDX_Check(dx, IDC_ROT_MIRROR, mirror);
  // DDX_Radio gives -1 when no button is set; that counts as no rotation.
  if (choice < 0 || choice > 3)
    choice = 0;
}

/* ---- Color Depth ---- */

CColorProp::CColorProp() : CAdvPropertyPage(IDD_OPT_COLOR), choice(2), m_choice(2)
{
  LoadSettings();
}

void CColorProp::LoadSettings()
{
  if (loaded)
    return;
  m_choice = choice = ColourChoiceFromStored(NPK_GetSetting(NPK_SET_BMPCOLOR, 24));
  loaded = TRUE;
}

static int BitsOfColourChoice(int choice)
{
  return choice == 0 ? 4 : choice == 1 ? 8 : 24;
}

void CColorProp::SaveSettings()
{
  if (choice != m_choice)
    NPK_SetSetting(NPK_SET_BMPCOLOR, BitsOfColourChoice(m_choice = choice));
}

void CColorProp::UpdateControls()
{
  static const int ids[] = {IDC_COL_GROUP, IDC_COL_16, IDC_COL_256, IDC_COL_16M};
  controlsEnabled = format == 0;
  EnableControls(ids, COUNT(ids), controlsEnabled);
}

BOOL CColorProp::OnInitDialog()
{
  CAdvPropertyPage::OnInitDialog();
  LoadSettings();
  return TRUE;
}

void CColorProp::DoDataExchange(CDataExchange *dx)
{
  DDX_Radio(dx, IDC_COL_16, choice);
  if (choice < 0 || choice > 2)
    choice = 2;
}

/* ---- Comment ---- */

CCommentProp::CCommentProp() : CAdvPropertyPage(IDD_OPT_COMMENT), mode(0), current(NULL), m_storedMode(0)
{
  newComment[0] = m_newComment[0] = 0;
  LoadSettings();
}

CCommentProp::~CCommentProp()
{
  free(current);
}

// The page owns this copy, so BuildComment can replace the comment of the request without changing
// what is shown or what the next build starts from. text must not point into current, which is
// freed first. Without memory current stays NULL, which counts as an empty comment.
void CCommentProp::SetCurrentComment(LPCSTR text)
{
  free(current);
  current = NULL;
  if (text) {
    size_t n = strlen(text);
    current = (char *)malloc(n + 1);
    if (current)
      memcpy(current, text, n + 1);
  }
}

void CCommentProp::LoadSettings()
{
  if (loaded)
    return;
  /* the mode as stored: an invalid one differs from the working 0 and is rewritten */
  m_storedMode = NPK_GetSetting(NPK_SET_COMMENTMODE, 0);
  mode = CommentModeFromStored(m_storedMode);
  NPK_GetSettingText(NPK_SET_LASTCOMMENT, "", newComment, sizeof(newComment));
  memcpy(m_newComment, newComment, sizeof(m_newComment));
  loaded = TRUE;
}

void CCommentProp::SaveSettings()
{
  if (mode != m_storedMode)
    NPK_SetSetting(NPK_SET_COMMENTMODE, m_storedMode = mode);
  if (strcmp(newComment, m_newComment) != 0) {
    NPK_SetSettingText(NPK_SET_LASTCOMMENT, newComment);
    memcpy(m_newComment, newComment, sizeof(m_newComment));
  }
}

void CCommentProp::UpdateControls()
{
  static const int ids[] = {IDC_COM_CURRENT_LBL, IDC_COM_CURRENT, IDC_COM_COPY,
                            IDC_COM_INSERT,      IDC_COM_OVERWRITE, IDC_COM_NEW};
  controlsEnabled = format != 0;
  EnableControls(ids, COUNT(ids), controlsEnabled);
}

BOOL CCommentProp::OnInitDialog()
{
  CAdvPropertyPage::OnInitDialog();
  LoadSettings();
  SendDlgItemMessage(IDC_COM_NEW, EM_LIMITTEXT, kCommentChars);
  CheckRadioButton(IDC_COM_INSERT, IDC_COM_OVERWRITE, mode == 1 ? IDC_COM_OVERWRITE : IDC_COM_INSERT);
  SetDlgItemText(IDC_COM_NEW, newComment);
  return TRUE;
}

BOOL CCommentProp::OnCommand(UINT id, UINT code, HWND)
{
  if (code != BN_CLICKED)
    return FALSE;
  switch (id) {
  case IDC_COM_COPY: {
    /* the edit takes what it can hold of the current comment */
    char text[kCommentChars + 1];
    lstrcpynA(text, current ? current : "", sizeof(text));
    SetDlgItemText(IDC_COM_NEW, text);
    return TRUE;
  }
  case IDC_COM_INSERT:
  case IDC_COM_OVERWRITE:
    mode = id == IDC_COM_OVERWRITE ? 1 : 0;
    CheckRadioButton(IDC_COM_INSERT, IDC_COM_OVERWRITE, (int)id);
    return TRUE;
  default:
    return FALSE;
  }
}

void CCommentProp::DoDataExchange(CDataExchange *dx)
{
  DDX_Text(dx, IDC_COM_NEW, newComment, sizeof(newComment));
  /* the current comment is shown, never read back: it is the image's */
  if (!dx->m_bSaveAndValidate && !dx->m_bFailed)
    SetDlgItemText(IDC_COM_CURRENT, current ? current : "");
}

BOOL CCommentProp::BuildComment(SaveRequest &req)
{
  return BuildCommentFor(mode, newComment, current, req);
}

/* ---- Progressive Options ---- */

CProgressiveProp::CProgressiveProp() : CAdvPropertyPage(IDD_OPT_PROGRESS), choice(0), m_choice(0)
{
  LoadSettings();
}

void CProgressiveProp::LoadSettings()
{
  if (loaded)
    return;
  // Nothing stored means 3 passes, choice 0.
  m_choice = choice = PassesChoiceFromStored(NPK_GetSetting(NPK_SET_PASSES, 3));
  loaded = TRUE;
}

void CProgressiveProp::SaveSettings()
{
  if (choice != m_choice)
    NPK_SetSetting(NPK_SET_PASSES, (m_choice = choice) + 3);
}

void CProgressiveProp::UpdateControls()
{
  static const int ids[] = {IDC_PRG_GROUP, IDC_PRG_3, IDC_PRG_4, IDC_PRG_5};
  controlsEnabled = format == KVXN13_TAG_PJPG;
  EnableControls(ids, COUNT(ids), controlsEnabled);
}

BOOL CProgressiveProp::OnInitDialog()
{
  CAdvPropertyPage::OnInitDialog();
  LoadSettings();
  return TRUE;
}

void CProgressiveProp::DoDataExchange(CDataExchange *dx)
{
  DDX_Radio(dx, IDC_PRG_3, choice);
  if (choice < 0 || choice > 2)
    choice = 0;
}

/* ---- Screen Saver ---- */

CScrSaverProp::CScrSaverProp() : CAdvPropertyPage(IDD_OPT_SCRSAVER)
{
  scheme[0] = m_scheme[0] = 0;
  // The list has to be loaded first, because LoadSettings looks the stored scheme up in it.
  list.Load();
  LoadSettings();
}

void CScrSaverProp::LoadSettings()
{
  if (loaded)
    return;
  NPK_GetSettingText(NPK_SET_SCHEME, "", scheme, sizeof(scheme));
  memcpy(m_scheme, scheme, sizeof(m_scheme));
  SchemeEntry e;
  // A stored scheme that is not in the list gives way to the list's current one. m_scheme keeps
  // the stored name, so the next SaveSettings writes the replacement.
  if (!list.FindScheme(scheme, e))
    lstrcpynA(scheme, list.currentScheme, sizeof(scheme));
  loaded = TRUE;
}

void CScrSaverProp::SaveSettings()
{
  if (strcmp(scheme, m_scheme) != 0) {
    NPK_SetSettingText(NPK_SET_SCHEME, scheme);
    memcpy(m_scheme, scheme, sizeof(m_scheme));
  }
}

void CScrSaverProp::UpdateControls()
{
  static const int ids[] = {IDC_SCR_LABEL, IDC_SCR_SCHEME};
  controlsEnabled = format != 0 && format != KVXN13_TAG_PJPG;
  EnableControls(ids, COUNT(ids), controlsEnabled);
}

BOOL CScrSaverProp::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  LoadSettings();
  HWND box = GetDlgItem(IDC_SCR_SCHEME);
  SchemeEntry e;
  for (BOOL more = list.FirstScheme(e); more; more = list.NextScheme(e))
    ::SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)e.name);
  LRESULT found = ::SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)scheme);
  // The scheme is not in the box: the first entry is chosen, and scheme is set to its name so that
  // member and box agree. With an empty box nothing is selected and scheme stays as it is.
  if (found == CB_ERR && ::SendMessageA(box, CB_GETCOUNT, 0, 0) > 0) {
    found = 0;
    char first[256] = "";
    // CB_GETLBTEXT takes no buffer size, so the length is asked first; 255 characters and the
    // terminator just fit.
    if (::SendMessageA(box, CB_GETLBTEXTLEN, 0, 0) < (LRESULT)sizeof(first))
      ::SendMessageA(box, CB_GETLBTEXT, 0, (LPARAM)first);
    lstrcpynA(scheme, first, sizeof(scheme));
  }
  if (found != CB_ERR)
    ::SendMessageA(box, CB_SETCURSEL, (WPARAM)found, 0);
  return TRUE;
}

void CScrSaverProp::DoDataExchange(CDataExchange *dx)
{
  if (dx->m_bSaveAndValidate)
    DDX_CBString(dx, IDC_SCR_SCHEME, scheme, sizeof(scheme));
}

/* ---- the sheet ---- */

/* A string of the plug-in's table for the length of one expression */
struct LoadedText {
  explicit LoadedText(UINT id) { NPK_LoadString(id, text, sizeof(text)); }
  char text[128];
};

CSaveOptSheet::CSaveOptSheet(UINT captionId, SaveRequest &req, HWND parent, UINT firstPage)
  : CPropertySheet(LoadedText(captionId).text, parent, firstPage), m_req(req), m_format(0), m_formatSet(FALSE)
{
  // The order is that of the tabs, and ProtectionHasPassword relies on encrypt being page 1,
  // counted from 0. Each page must derive from CAdvPropertyPage, because SetFormat and
  // DoDataExchange cast whatever GetPage returns to it.
  AddPage(&optimize);
  AddPage(&encrypt);
  AddPage(&rotate);
  AddPage(&colour);
  AddPage(&comment);
  AddPage(&progressive);
  AddPage(&saver);
  comment.SetCurrentComment(req.comment);
}

LRESULT CALLBACK CSaveOptSheet::HelpHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
  if (msg == WM_HELP)
    NPK_SaveHelp(hwnd);
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void CSaveOptSheet::OnInitDialog()
{
  /* Tab moves on into the pages */
  LONG_PTR ex = ::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE);
  ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, ex | WS_EX_CONTROLPARENT);
  ::SetWindowContextHelpId(m_hWnd, 210);
  SetWindowSubclass(m_hWnd, HelpHook, 1, 0);
  CPropertySheet::OnInitDialog();
}

BOOL CSaveOptSheet::CreateChild(HWND parent)
{
  return Create(parent, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
}

void CSaveOptSheet::SetFormat(DWORD tag)
{
  if (m_formatSet && tag == m_format)
    return;
  m_format = tag;
  m_formatSet = TRUE;
  CPropertyPage *active = GetActivePage();
  for (int i = 0; i < GetPageCount(); i++)
    ((CAdvPropertyPage *)GetPage(i))->SetFormat(active, tag);
}

/* Protection with an empty password would leave the file unprotected (the codec keeps the
   source's protection, none for a JPEG): the password page is shown and the user told. */
BOOL CSaveOptSheet::ProtectionHasPassword()
{
  // Nothing is asked for when the password is not applied, when the known type carries none, or
  // when one is entered. Before the first SetFormat call the type is unknown, and an empty
  // password is then refused as well.
  if (m_req.applyPassword != 1 || (m_formatSet && !IsKvxTag(m_format)) || encrypt.password[0])
    return TRUE;
  // Page 1 is encrypt. Selecting it can create its window, so the edit is looked up only
  // afterwards.
  if (m_hWnd)
    PropSheet_SetCurSel(m_hWnd, NULL, 1);
  char text[160], caption[64];
  NPK_LoadString(IDS_PASSWORD_NEEDED, text, sizeof(text));
  NPK_LoadString(IDS_PLUGIN_CAPTION, caption, sizeof(caption));
  NPK_MessageBox(m_hWnd, text, caption, MB_OK | MB_ICONSTOP);
  if (HWND edit = encrypt.GetSafeHwnd() ? encrypt.GetDlgItem(IDC_ENC_PASSWORD) : NULL)
    ::SetFocus(edit);
  return FALSE;
}

// Moves the pages' values into the request, reading the controls first when save is TRUE. Pages
// without a window give their loaded settings, so they need not have been opened. The settings are
// written last, after the password checks, so a refused Save stores none of them.
BOOL CSaveOptSheet::DoDataExchange(BOOL save)
{
  optimize.UpdateDataIfCreated(save);
  m_req.luminance = optimize.luminance;
  m_req.chrominance = optimize.chrominance;
  if (!encrypt.UpdateDataIfCreated(save))
    return FALSE;
  if (save && !ProtectionHasPassword())
    return FALSE;
  lstrcpynA(m_req.password, encrypt.password, sizeof(m_req.password));
  rotate.UpdateDataIfCreated(save);
  m_req.mirror = rotate.mirror;
  m_req.degrees = rotate.choice * 90;
  comment.UpdateDataIfCreated(save);
  // The stamp depends on the Apply flags, which the dialog's check boxes have already put into the
  // request.
  comment.BuildComment(m_req);
  colour.UpdateDataIfCreated(save);
  m_req.bmpBits = BitsOfColourChoice(colour.choice);
  progressive.UpdateDataIfCreated(save);
  m_req.passes = progressive.choice + 3;
  saver.UpdateDataIfCreated(save);
  lstrcpynA(m_req.scheme, saver.scheme, sizeof(m_req.scheme));
  if (save)
    for (int i = 0; i < GetPageCount(); i++)
      ((CAdvPropertyPage *)GetPage(i))->SaveSettings();
  return TRUE;
}

}  // namespace npk
