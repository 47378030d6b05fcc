/* Image Information and Supply Password. */
#include <stdio.h>
#include <string.h>
#include "dialogs.h"
#include "streamimg.h"
#include "plugin.h"
#include "packdib.h"
#include "npkres.h"

/* ---- Image Information ---- */

static const char *TypeName(DWORD tag)
{
  switch (tag) {
  case KVXN13_TAG_KX2E: return "KVX2 Els Encoded";
  case KVXN13_TAG_KVX4: return "IM4";
  case KVXN13_TAG_KX2J: return "KVX2 Huffman Encoded";
  case KVXN13_TAG_KVXJ: return "KVX";
  case KVXN13_TAG_PJPG: return "Progressive JPEG";
  case KVXN13_TAG_JPEG: return "JPEG";
  default: return "Unknown";
  }
}

void NPK_ImageInfo(const CStreamImage *image, ImageInfoText *out)
{
  // Zeroing first lets the ratio stay "" when no bytes were received, which the dialog tests for.
  memset(out, 0, sizeof(*out));
  image->GetSourceName(out->caption, sizeof(out->caption), TRUE);
  snprintf(out->type, sizeof(out->type), "%s", TypeName(image->SourceTag()));
  const KVXN13_DECODE &d = image->Block().p.decode;
  snprintf(out->dimensions, sizeof(out->dimensions), "%ld x %ld", (long)image->ImageWidth(),
           (long)image->ImageHeight());
  /* the packed size at the source's depth, times four for each halving of the decode */
  BITMAPINFOHEADER h = image->Block().header;
  // The header is a copy, so the source's depth and the positive height can be put in without
  // touching the decode's block.
  h.biBitCount = image->SourceBits();
  if (h.biHeight < 0)
    h.biHeight = -h.biHeight;
  // Capped at 3. The cast turns a negative value into a huge one, which ends up at 3 as well.
  DWORD halvings = (DWORD)image->Thumbnail() > 3 ? 3 : (DWORD)image->Thumbnail();
  // A halving halves both width and height, so each one shifts by two bits: 10000 bytes after two
  // halvings become 10000 << 4 = 160000. The sum is done in 64 bits because the shift could
  // overflow a DWORD.
  unsigned long long original = (unsigned long long)PackedDIBSize(&h) << (2 * halvings);
  snprintf(out->original, sizeof(out->original), "%llu", original);
  // This is the divisor of the ratio, which is left out when it is 0. The division rounds down:
  // 160000 over 30000 bytes shows "5 : 1".
  DWORD received = image->Input().Held();
  snprintf(out->compressed, sizeof(out->compressed), "%lu", (unsigned long)received);
  if (received)
    snprintf(out->ratio, sizeof(out->ratio), "%llu : 1", original / received);
  snprintf(out->luminance, sizeof(out->luminance), "%lu", (unsigned long)d.luminance);
  snprintf(out->chrominance, sizeof(out->chrominance), "%lu", (unsigned long)d.chrominance);
  static const char *const subsampling[] = {"1/1/1", "2/1/1", "4/1/1"};
  // The index is checked because the table has entries for 0 to 2 only.
  snprintf(out->subsampling, sizeof(out->subsampling), "%s", d.subsample < 3 ? subsampling[d.subsample] : "Unknown");
  /* the depth of the decode, not of the source */
  DWORD bits = d.outBits ? d.outBits : image->Block().header.biBitCount;
  snprintf(out->bits, sizeof(out->bits), "%lu", (unsigned long)bits);
  snprintf(out->scans, sizeof(out->scans), "%lu", (unsigned long)d.scans);
  DWORD tag = image->SourceTag();
  // KVXN13_TAG_KVX4 greys both groups, a sequential source greys just the scans, and a progressive
  // JPEG keeps everything enabled.
  out->greyLuminance = tag == KVXN13_TAG_KVX4;
  out->greyScans = tag == KVXN13_TAG_KVX4 || IsSequentialSource(tag);
}

CInfoDlg::CInfoDlg(HWND parent) : CDialog(IDD_INFO, parent), m_image(NULL) {}

INT_PTR CInfoDlg::ShowFor(CStreamImage *image)
{
  // Set before DoModal, since OnInitDialog runs inside that call and fills the controls from this
  // image.
  m_image = image;
  return DoModal();
}

BOOL CInfoDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (!m_image)
    return TRUE;
  ImageInfoText t;
  NPK_ImageInfo(m_image, &t);
  // Without a caption the title from the dialog template stays.
  if (t.caption[0])
    SetWindowText(t.caption);
  SetDlgItemText(IDC_INFO_TYPE, t.type);
  SetDlgItemText(IDC_INFO_DIMENSIONS, t.dimensions);
  SetDlgItemText(IDC_INFO_ORIGINAL, t.original);
  SetDlgItemText(IDC_INFO_COMPRESSED, t.compressed);
  if (t.ratio[0])
    SetDlgItemText(IDC_INFO_RATIO, t.ratio);
  SetDlgItemText(IDC_INFO_LUMINANCE, t.luminance);
  SetDlgItemText(IDC_INFO_CHROMINANCE, t.chrominance);
  SetDlgItemText(IDC_INFO_SUBSAMPLING, t.subsampling);
  SetDlgItemText(IDC_INFO_BITS, t.bits);
  SetDlgItemText(IDC_INFO_SCANS, t.scans);
  // The values were already written above; these controls are disabled, not emptied.
  if (t.greyLuminance) {
    EnableDlgItem(IDC_INFO_LUMINANCE, FALSE);
    EnableDlgItem(IDC_INFO_CHROMINANCE, FALSE);
    EnableDlgItem(IDC_INFO_SUBSAMPLING, FALSE);
  }
  if (t.greyScans)
    EnableDlgItem(IDC_INFO_SCANS, FALSE);
  // A missing comment and an empty one are treated alike: the field is disabled.
  if (m_image->Comment() && m_image->Comment()[0])
    SetDlgItemText(IDC_INFO_COMMENT, m_image->Comment());
  else
    EnableDlgItem(IDC_INFO_COMMENT, FALSE);
  return TRUE;
}

BOOL CInfoDlg::OnMessage(UINT msg, WPARAM, LPARAM, LRESULT *result)
{
  /* a click anywhere on the dialog closes it */
  if (msg == WM_LBUTTONDOWN) {
    EndDialog(IDOK);
    *result = 0;
    return TRUE;
  }
  // Other messages are reported as not handled, with *result untouched.
  return FALSE;
}

/* ---- Supply Password ---- */

CPasswordDlg::CPasswordDlg(HWND parent, CStreamImage *image) : CDialog(IDD_PASSWORD, parent), m_image(image)
{
  memset(m_password, 0, sizeof(m_password));
}

CPasswordDlg::~CPasswordDlg()
{
  // The destructor wipes what a dialog closed without OK may still hold.
  SecureZeroMemory(m_password, sizeof(m_password));
}

void CPasswordDlg::DoDataExchange(CDataExchange *dx)
{
  // The buffer's 9 bytes are 8 characters and the terminator, matching the limit checked next.
  // UpdateData runs this exchange, so OnOK has the typed text in m_password once it succeeds.
  DDX_Text(dx, IDC_PASSWORD, m_password, sizeof(m_password));
  DDV_MaxChars(dx, m_password, 8);
}

BOOL CPasswordDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The edit control itself stops typing at 8 characters, ahead of the check made on OK.
  SendDlgItemMessage(IDC_PASSWORD, EM_LIMITTEXT, 8);
  return TRUE;
}

void CPasswordDlg::Ask()
{
  // Without a window there is nothing to reopen, so the call does nothing.
  if (!m_hWnd)
    return;
  // The previous try is cleared from the control before the window becomes visible again.
  SetDlgItemText(IDC_PASSWORD, "");
  ShowWindow(SW_SHOW);
  ::SetFocus(GetDlgItem(IDC_PASSWORD));
}

void CPasswordDlg::OnOK()
{
  /* the decode started here may show a notice, and the page may be closed meanwhile: this
     dialog then goes with its image once OK is done */
  CInstanceCall call(m_image ? m_image->Record() : NULL);
  // When the exchange or its length check fails, the dialog stays open and no password is
  // supplied.
  if (!UpdateData(TRUE))
    return;
  /* hidden first: a wrong password opens it again from inside the call below */
  EndDialog(IDOK);
  // The password moves to a local so that the member can be wiped before the call. SupplyPassword
  // may open this dialog again for another try, and that try then starts with an empty m_password.
  char typed[9];
  memcpy(typed, m_password, sizeof(typed));
  SecureZeroMemory(m_password, sizeof(m_password));
  if (m_image)
    m_image->SupplyPassword(typed);
  // After the call only the local is touched, and it is wiped whether or not there was an image to
  // supply.
  SecureZeroMemory(typed, sizeof(typed));
}
