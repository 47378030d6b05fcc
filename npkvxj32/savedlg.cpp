/* Save As: the type list, the system's dialog with the option sheet and the Apply boxes. */
#include <stdio.h>
#include <string.h>
#include <new>
#include "savedlg.h"
#include "saveopts.h"
#include "settings.h"
#include "streamimg.h"
#include "notice.h"
#include "npkres.h"
#include "kvxn13.h"
#include "savepipe.h"
#include "commands.h"
#include "view.h"

/* ---- rules ---- */

void AppendSaveFilter(LPSTR filter, int size, UINT descriptionId, UINT patternId)
{
  if (!filter || size <= 0)
    return;
  char description[128], pattern[32];
  NPK_LoadString(descriptionId, description, sizeof(description));
  NPK_LoadString(patternId, pattern, sizeof(pattern));
  // n is where the text ends now, so filter must already be a terminated string, empty for the
  // first entry. With "A|*.a||" the last bar is cut to give "A|*.a|", and the new entry follows
  // it: "A|*.a|B|*.b||". The bound is the room left after n, so an entry that does not fit is cut
  // short.
  size_t n = strlen(filter);
  /* the list ends "||": the new entry takes the place of the last "|" */
  if (n)
    filter[--n] = 0;
  snprintf(filter + n, (size_t)size - n, "%s|%s||", description, pattern);
}

// The order of the entries is fixed: tags[i] belongs to filter entry i + 1, and SyncPasswordCheck
// picks the KVX type by its position, the second. Moving an entry means changing both.
void BuildSaveTypes(DWORD sourceTag, LPSTR filter, int size, DWORD tags[kSaveTypes])
{
  if (filter && size > 0)
    filter[0] = 0;
  AppendSaveFilter(filter, size, IDS_FILTER_BMP, IDS_PATTERN_BMP);
  // Tag 0 is the BMP type here, in ApplyEnables and in the pages of the option sheet.
  tags[0] = 0;
  AppendSaveFilter(filter, size, IDS_FILTER_KVX, IDS_PATTERN_KVX);
  tags[1] = sourceTag == KVXN13_TAG_KVXJ || sourceTag == KVXN13_TAG_KX2J ? sourceTag : KVXN13_TAG_KX2E;
  AppendSaveFilter(filter, size, IDS_FILTER_PJPG, IDS_PATTERN_JPG);
  tags[2] = KVXN13_TAG_PJPG;
  AppendSaveFilter(filter, size, IDS_FILTER_JPEG, IDS_PATTERN_JPG);
  tags[3] = KVXN13_TAG_JPEG;
}

BOOL FilterExtension(int index, LPCSTR filter, LPSTR ext, int size)
{
  if (ext && size > 0)
    ext[0] = 0;
  if (!filter || !ext || size <= 0 || index < 1)
    return FALSE;
  /* entry n's pattern is field 2n (from 1) of the "|"-separated text */
  const char *p = filter;
  // Each entry has two fields, so 2 * index - 1 bars are skipped. For index 2 in "A|*.a|B|*.b||"
  // that is three bars, and p ends on "*.b".
  for (int field = 1; field < 2 * index; field++) {
    p = strchr(p, '|');
    if (!p)
      return FALSE;
    p++;
  }
  const char *end = strchr(p, '|');
  size_t n = end ? (size_t)(end - p) : strlen(p);
  if (n < 2 || p[1] == '*')
    return FALSE;
  /* the pattern without its "*" */
  p++;
  n--;
  if ((int)n >= size)
    return FALSE;
  memcpy(ext, p, n);
  ext[n] = 0;
  return TRUE;
}

int InitialFilterIndex(const DWORD tags[kSaveTypes], DWORD sourceTag)
{
  for (int i = 0; i < kSaveTypes; i++)
    if (tags[i] == sourceTag)
      return i + 1;
  // A source tag that is not in the list, such as KVX4, ends up on entry 1; the constructor then
  // moves m_currentTag to that entry's type.
  return 1;
}

void ReplaceExtension(LPCSTR name, LPCSTR ext, LPSTR out, int size)
{
  if (!out || size <= 0)
    return;
  char base[MAX_PATH];
  lstrcpynA(base, name ? name : "", sizeof(base));
  char *dot = strrchr(base, '.');
  char *slash = strrchr(base, '\\');
  // A dot in a folder name is no extension: "C:\a.b\pic" has its last dot before the last
  // backslash, so nothing is cut and ext is simply added.
  if (dot && (!slash || dot > slash))
    *dot = 0;
  snprintf(out, (size_t)size, "%s%s", base, ext ? ext : "");
}

// BMP, tag 0, takes only the rotation. The password box stays enabled for the JPEG types, although
// they cannot carry one, because ticking it makes SyncPasswordCheck switch the type to KVX.
void ApplyEnables(DWORD tag, BOOL enables[4])
{
  enables[0] = tag != 0;
  enables[1] = tag != 0;
  enables[2] = TRUE;
  enables[3] = tag != 0 && tag != KVXN13_TAG_PJPG;
}

// OnFileNameOK calls this before DoModal stores the flags, so an option dropped here is also
// stored as off.
void ClearUncarriedOptions(DWORD tag, SaveRequest &req)
{
  if (tag == KVXN13_TAG_PJPG)
    req.applyScreenSaver = 0;
  if (!IsKvxTag(tag))
    req.applyPassword = 0;
}

void NPK_SaveHelp(HWND owner)
{
  char path[MAX_PATH];
  if (NPK_HelpFile(path, sizeof(path)))
    WinHelpA(owner, path, HELP_CONTEXTPOPUP, 210);
}

/* ---- the dialog ---- */

static const char *const kApplyNames[4] = {"APPLYOPTIMIZE", "APPLYPASSWORD", "APPLYROTATION", "APPLYSCREENSAVER"};
// Same order as kApplyNames, ApplyFlag and the array from ApplyEnables: one index i addresses all
// four.
static const int kApplyBoxes[4] = {IDC_SAVE_OPTIMIZE, IDC_SAVE_PASSWORD, IDC_SAVE_ROTATION, IDC_SAVE_SCRSAVER};

static int *ApplyFlag(SaveRequest &req, int i)
{
  switch (i) {
  case 0: return &req.applyOptimize;
  case 1: return &req.applyPassword;
  case 2: return &req.applyRotation;
  default: return &req.applyScreenSaver;
  }
}

// req is kept by reference and written to while the dialog runs, so it must outlive the dialog.
CSaveFileDialog::CSaveFileDialog(SaveRequest &req, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                                 const DWORD tags[kSaveTypes], CStreamImage &image, HWND parent)
  : CFileDialog(FALSE, defExt, fileName, flags, filter, parent), m_req(req), m_image(image),
    m_currentTag(req.sourceTag), m_sheet(NULL), m_flagsRead(FALSE), m_initialised(FALSE)
{
  memcpy(m_tags, tags, sizeof(m_tags));
  lstrcpynA(m_filterText, filter ? filter : "", sizeof(m_filterText));
  memset(m_persisted, 0, sizeof(m_persisted));
  int index = InitialFilterIndex(m_tags, req.sourceTag);
  m_ofn.nFilterIndex = (DWORD)index;
  char ext[16];
  if (FilterExtension(index, filter, ext, sizeof(ext))) {
    SetDefExt(ext + 1);
    /* a source of a type the list does not offer (KVX4) starts on the first entry: that
       entry's type is the one Save makes, and the proposed name says so */
    if (m_tags[index - 1] != req.sourceTag) {
      m_currentTag = m_tags[index - 1];
      char renamed[MAX_PATH];
      if (m_szFileName[0]) {
        ReplaceExtension(m_szFileName, ext, renamed, sizeof(renamed));
        lstrcpynA(m_szFileName, renamed, sizeof(m_szFileName));
      }
    }
  }
  m_ofn.Flags |= OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST;
  m_ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_SAVE_CHILD);
  /* without memory for the sheet the dialog runs without it */
  m_sheet = new (std::nothrow) CSaveOptSheet(IDS_SAVE_OPTIONS, req, NULL);
  LoadApplyFlags();
}

CSaveFileDialog::~CSaveFileDialog()
{
  if (m_sheet)
    m_sheet->DestroyWindow();
  delete m_sheet;
}

void CSaveFileDialog::LoadApplyFlags()
{
  // The constructor and OnInitDialog both call this; the second call must not overwrite what the
  // request holds by then.
  if (m_flagsRead)
    return;
  for (int i = 0; i < 4; i++)
    m_persisted[i] = *ApplyFlag(m_req, i) = NPK_GetSetting(kApplyNames[i], 0) ? 1 : 0;
  /* a password and the screen-saver list exclude each other */
  if (m_req.applyPassword && m_req.applyScreenSaver)
    m_req.applyScreenSaver = 0;
  m_flagsRead = TRUE;
}

// Runs after OK. Only flags that differ from m_persisted are written. When both exclusive flags
// were stored as 1, LoadApplyFlags cleared one in the request alone, so the difference is written
// here too.
void CSaveFileDialog::SaveApplyFlags()
{
  for (int i = 0; i < 4; i++) {
    int v = *ApplyFlag(m_req, i);
    if (v != m_persisted[i])
      NPK_SetSetting(kApplyNames[i], m_persisted[i] = v);
  }
}

void CSaveFileDialog::SetCheck(int id, int value)
{
  if ((int)IsDlgButtonChecked(id) != value)
    CheckDlgButton(id, value ? BST_CHECKED : BST_UNCHECKED);
}

void CSaveFileDialog::UpdateApplyControls()
{
  BOOL enables[4];
  ApplyEnables(m_currentTag, enables);
  for (int i = 0; i < 4; i++) {
    HWND h = GetDlgItem(kApplyBoxes[i]);
    if (h && (::IsWindowEnabled(h) != 0) != (enables[i] != 0))
      ::EnableWindow(h, enables[i]);
  }
  if (m_sheet)
    m_sheet->SetFormat(m_currentTag);
}

// Brings the boxes and the file type into line with applyPassword. This and OnTypeChange call each
// other: a password forces the KVX type, and leaving that type drops the password. The exchange
// ends because OnTypeChange clears the flag before it calls, and this then returns before touching
// the type.
void CSaveFileDialog::SyncPasswordCheck()
{
  if (m_hWnd)
    SetCheck(IDC_SAVE_PASSWORD, m_req.applyPassword);
  if (m_req.applyPassword && m_req.applyScreenSaver) {
    m_req.applyScreenSaver = 0;
    if (m_hWnd)
      SetCheck(IDC_SAVE_SCRSAVER, 0);
  }
  if (!m_req.applyPassword)
    return;
  /* a password needs the KVX type: the second entry */
  HWND dialog = GetFileDialog();
  HWND types = dialog ? ::GetDlgItem(dialog, IDC_SAVE_FILETYPE) : NULL;
  // CB_SETCURSEL counts from 0, so 1 is the second entry. It sends no notification of its own,
  // which is why the running dialog is sent the one a user's choice would cause.
  if (types)
    ::SendMessageA(types, CB_SETCURSEL, 1, 0);
  if (m_initialised && types) {
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SAVE_FILETYPE, CBN_SELENDOK), (LPARAM)types);
  } else {
    // During OnInitDialog, or without the type box, the index (from 1 here) is set directly and
    // the change is carried out by hand.
    m_ofn.nFilterIndex = 2;
    OnTypeChange();
  }
}

void CSaveFileDialog::DoDataExchange(CDataExchange *) {}

BOOL CSaveFileDialog::OnInitDialog()
{
  CFileDialog::OnInitDialog();
  LoadApplyFlags();
  // The template's holder control only marks the sheet's place: its rectangle is taken in client
  // coordinates, then it is destroyed.
  HWND holder = GetDlgItem(IDC_SAVE_OPTIONS);
  RECT place = {0, 0, 0, 0};
  if (holder) {
    ::GetWindowRect(holder, &place);
    ::MapWindowPoints(NULL, m_hWnd, (POINT *)&place, 2);
    ::DestroyWindow(holder);
  }
  if (m_sheet && m_sheet->CreateChild(m_hWnd))
    ::SetWindowPos(m_sheet->GetSafeHwnd(), NULL, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SetCheck(IDC_SAVE_OPTIMIZE, m_req.applyOptimize);
  SetCheck(IDC_SAVE_ROTATION, m_req.applyRotation);
  SetCheck(IDC_SAVE_SCRSAVER, m_req.applyScreenSaver);
  SyncPasswordCheck();
  if (m_sheet && m_sheet->GetSafeHwnd())
    UpdateApplyControls();
  ::SetWindowContextHelpId(m_hWnd, 210);
  // Set last, so that SyncPasswordCheck above takes its direct path and OnTypeChange reads the
  // name from m_szFileName instead of the name box.
  m_initialised = TRUE;
  return TRUE;
}

void CSaveFileDialog::OnInitDone() {}

void CSaveFileDialog::OnTypeChange()
{
  int index = (int)m_ofn.nFilterIndex;
  if (index < 1 || index > kSaveTypes)
    return;
  DWORD tag = m_tags[index - 1];
  if (tag == m_currentTag)
    return;
  char ext[16];
  if (FilterExtension(index, m_filterText, ext, sizeof(ext))) {
    char name[MAX_PATH] = "";
    if (m_initialised)
      GetFileNameText(name, sizeof(name));
    else
      lstrcpynA(name, m_szFileName, sizeof(name));
    /* a name box left empty stays empty */
    if (name[0]) {
      char renamed[MAX_PATH];
      ReplaceExtension(name, ext, renamed, sizeof(renamed));
      SetFileNameText(renamed);
    }
    SetDefExt(ext + 1);
  }
  m_currentTag = tag;
  if (m_req.applyPassword && !IsKvxTag(tag)) {
    m_req.applyPassword = 0;
    SyncPasswordCheck();
  }
  UpdateApplyControls();
}

// TRUE keeps the dialog open: the base class refused, or the sheet did because of its password
// page. Only when both accept are the output type recorded and the options it cannot carry
// cleared.
BOOL CSaveFileDialog::OnFileNameOK()
{
  if (CFileDialog::OnFileNameOK())
    return TRUE;
  UpdateData(TRUE);
  if (m_sheet && !m_sheet->DoDataExchange(TRUE))
    return TRUE;
  m_req.outputTag = m_currentTag;
  ClearUncarriedOptions(m_currentTag, m_req);
  return FALSE;
}

BOOL CSaveFileDialog::OnCommand(UINT id, UINT code, HWND)
{
  if (code != BN_CLICKED)
    return FALSE;
  switch (id) {
  case IDC_SAVE_OPTIMIZE:
    m_req.applyOptimize = !m_req.applyOptimize;
    return TRUE;
  case IDC_SAVE_ROTATION:
    m_req.applyRotation = !m_req.applyRotation;
    return TRUE;
  case IDC_SAVE_SCRSAVER:
    m_req.applyScreenSaver = !m_req.applyScreenSaver;
    // The counterpart of the rule in SyncPasswordCheck: whichever of the two was ticked last wins.
    if (m_req.applyScreenSaver && m_req.applyPassword) {
      m_req.applyPassword = 0;
      SetCheck(IDC_SAVE_PASSWORD, 0);
    }
    UpdateApplyControls();
    return TRUE;
  case IDC_SAVE_PASSWORD:
    m_req.applyPassword = !m_req.applyPassword;
    SyncPasswordCheck();
    return TRUE;
  default:
    return FALSE;
  }
}

BOOL CSaveFileDialog::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT *result)
{
  switch (msg) {
  case WM_DESTROY:
    if (m_sheet)
      m_sheet->DestroyWindow();
    return FALSE;
  case WM_HELP:
    NPK_SaveHelp(m_hWnd);
    *result = TRUE;
    return TRUE;
  default:
    return FALSE;
  }
}

INT_PTR CSaveFileDialog::DoModal()
{
  INT_PTR r = CFileDialog::DoModal();
  if (r == IDOK) {
    lstrcpynA(m_req.path, GetPathName(), sizeof(m_req.path));
    SaveApplyFlags();
  }
  return r;
}

BOOL DoSaveAs(CStreamImage &image, SaveRequest &req, HWND owner)
{
  char filter[512];
  DWORD tags[kSaveTypes];
  BuildSaveTypes(image.SourceTag(), filter, sizeof(filter), tags);
  char name[MAX_PATH];
  image.GetSourceName(name, sizeof(name), TRUE);
  // sourceTag and the comment are set before the dialog is constructed, because its constructor
  // and the sheet's read them.
  req.sourceTag = image.SourceTag();
  lstrcpynA(req.path, name, sizeof(req.path));
  req.SetComment(image.Comment(), image.Comment() ? image.CommentLength() : 0);
  CSaveFileDialog dlg(req, NULL, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, tags, image, owner);
  return dlg.DoModal() == IDOK;
}

void NPK_SaveAsCommand(CPluginView *view)
{
  PluginInstance *record = view ? view->Record() : NULL;
  CStreamImage *image = record ? record->image : NULL;
  if (!image)
    return;
  SaveRequest req;
  /* a page closed while the dialog was up keeps nothing of the choice */
  if (!DoSaveAs(*image, req, view->ParentWindow()) || !NPK_Alive(record))
    return;
  HCURSOR old = SetCursor(LoadCursor(NULL, IDC_WAIT));
  SaveImage(*image, req);
  SetCursor(old);
}
