/* Image Information (modal, from the context menu) and Supply Password (modeless, opened by
   the image object when the codec refuses a protected image). */
#ifndef NPK_DIALOGS_H
#define NPK_DIALOGS_H
#include <windows.h>
#include "qvmfc.h"

class CStreamImage;

class CInfoDlg : public CDialog {
public:
  explicit CInfoDlg(HWND parent);
  /* Shows what the codec reported about the image: the dialog's result. */
  INT_PTR ShowFor(CStreamImage *image);

protected:
  virtual BOOL OnInitDialog();
  virtual BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result);

private:
  CStreamImage *m_image;
};

/* The password dialog of one image object, which creates it modeless and destroys it. */
class CPasswordDlg : public CDialog {
public:
  CPasswordDlg(HWND parent, CStreamImage *image);
  virtual ~CPasswordDlg();
  /* Opens the dialog again for a further try: the field emptied, the window shown. */
  void Ask();

protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange *dx);
  virtual void OnOK();

private:
  CStreamImage *m_image;
  char m_password[9];
};

/* The numbers and texts Image Information shows; the dialog fills its controls from them. */
struct ImageInfoText {
  char caption[300];
  char type[32];
  char dimensions[48];
  char original[24];
  char compressed[24];
  char ratio[32];          /* "" when no bytes were received */
  char luminance[16];
  char chrominance[16];
  char subsampling[16];
  char bits[16];
  char scans[16];
  BOOL greyLuminance, greyScans;   /* values that do not apply to the type */
};
void NPK_ImageInfo(const CStreamImage *image, ImageInfoText *out);

#endif
