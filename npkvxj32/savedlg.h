/* Save As: the driver that offers the output types that suit the image and runs the
   system's Save As dialog with the option sheet and the four "Apply" check boxes beneath
   it. The rules the dialog follows are plain functions, so they can be checked alone. */
#ifndef NPK_SAVEDLG_H
#define NPK_SAVEDLG_H
#include <windows.h>
#include "qvmfc.h"
#include "saverequest.h"

class CStreamImage;
namespace npk {
class CSaveOptSheet;
}
using npk::CSaveOptSheet;

/* ---- the rules ---- */

enum { kSaveTypes = 4 };
/* The type list for a source: BMP, the KVX entry (the source's own KX2J or KVXJ kind, else
   KX2E), progressive JPEG, sequential JPEG; the "desc|pattern|...||" filter and the tags. */
void BuildSaveTypes(DWORD sourceTag, LPSTR filter, int size, DWORD tags[kSaveTypes]);
/* Adds one entry (description and pattern strings of the plug-in) to the filter text. */
void AppendSaveFilter(LPSTR filter, int size, UINT descriptionId, UINT patternId);
/* The extension of entry `index` (from 1) of the filter, dot included (".bmp"), into ext;
   FALSE when the list or the entry is missing or its pattern has no extension ("*.*"). */
BOOL FilterExtension(int index, LPCSTR filter, LPSTR ext, int size);
/* The entry (from 1) whose tag is the source's, or 1 */
int InitialFilterIndex(const DWORD tags[kSaveTypes], DWORD sourceTag);
/* The name with its extension (the text after the last dot) replaced by ext */
void ReplaceExtension(LPCSTR name, LPCSTR ext, LPSTR out, int size);
/* Which "Apply" boxes are enabled for a type: optimize, password, rotation, screen saver */
void ApplyEnables(DWORD tag, BOOL enables[4]);
/* Options a type cannot carry are dropped when Save is pressed: progressive JPEG leaves the
   screen-saver list, every type but the KVX ones drops the password. */
void ClearUncarriedOptions(DWORD tag, SaveRequest &req);

/* ---- the dialog ---- */

class CSaveFileDialog : public CFileDialog {
public:
  CSaveFileDialog(SaveRequest &req, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                  const DWORD tags[kSaveTypes], CStreamImage &image, HWND parent);
  virtual ~CSaveFileDialog();
  virtual INT_PTR DoModal();

  DWORD CurrentTag() const { return m_currentTag; }
  CSaveOptSheet *Sheet() const { return m_sheet; }

protected:
  virtual void DoDataExchange(CDataExchange *dx);
  virtual BOOL OnInitDialog();
  virtual BOOL OnFileNameOK();
  virtual void OnInitDone();
  virtual void OnTypeChange();
  virtual BOOL OnCommand(UINT id, UINT code, HWND control);
  virtual BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

private:
  void LoadApplyFlags();
  void SaveApplyFlags();
  void UpdateApplyControls();
  void SyncPasswordCheck();
  void SetCheck(int id, int value);

  SaveRequest &m_req;
  CStreamImage &m_image;
  DWORD m_tags[kSaveTypes];
  char m_filterText[512];
  DWORD m_currentTag;
  CSaveOptSheet *m_sheet;
  int m_persisted[4];      /* optimize, password, rotation, screen saver as last stored */
  BOOL m_flagsRead;
  BOOL m_initialised;
};

/* Fills the request's source fields from the image and runs the dialog owned by `owner`:
   TRUE when the user pressed Save (the request then holds every choice). */
BOOL DoSaveAs(CStreamImage &image, SaveRequest &req, HWND owner);

/* Opens help topic 210 of the plug-in's help file */
void NPK_SaveHelp(HWND owner);

#endif
