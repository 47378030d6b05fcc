/* The view: the plug-in's presence on the page. It subclasses the window the browser made for
   the instance, paints the image, scrolls it, keeps its palette realized and offers the
   right-button menu. In full-page mode the frame hook sits on the browser window around it and
   passes palette changes and the focus down. Also the clipboard copy of a DIB. */
#ifndef NPK_VIEW_H
#define NPK_VIEW_H
#include <windows.h>
#include "qvmfc.h"
#include "plugin.h"

class CStreamImage;

class CPluginView : public CWnd {
public:
  CPluginView();
  void SetInstance(PluginInstance *record) { m_record = record; }
  PluginInstance *Record() const { return m_record; }
  /* The window around the view's window (GetParent), NULL when none. */
  HWND ParentWindow() const;
  /* Adds both scroll bars' styles, hides them, then sets them by the image's size. */
  void EnableScrollBars();
  /* Each bar shows exactly when the image is larger than the client area along its axis,
     with the range 0 .. image - client. */
  void UpdateScrollBars();
  /* The context menu for the image's state and the instance's mode; the caller destroys it. */
  HMENU BuildContextMenu();
  /* One command of the menu (the ids of npkres.h) */
  void OnCommand(UINT id);

protected:
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  CStreamImage *Image() const;
  void OnPaint();
  void PaletteStep();
  void OnScroll(int bar, UINT code);
  void OnContextMenu(LPARAM point);
  void ViewImage();
  void CopyLocation();
  void SetAsWallpaper();
  void OpenHelp();
  PluginInstance *m_record;
  BOOL m_updating;   /* the bars being set change the client size: no second round meanwhile */
};

class CFrameHook : public CWnd {
public:
  CFrameHook();
  void SetInstance(PluginInstance *record) { m_record = record; }

protected:
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  PluginInstance *m_record;
};

/* Places a copy of the DIB on the clipboard as CF_DIB: 1, or 0 (with the clipboard as it
   was) for no window, no DIB, an empty one or when the copy cannot be had or placed. */
BOOL CopyDIBToClipboard(HWND owner, HGLOBAL dib);

/* The path the wallpaper is written to: the Windows folder and "\Morvane Wallpaper.bmp", or
   "\MorvaneW.bmp" where the volume has no long names. FALSE when it does not fit. */
BOOL WallpaperPath(LPSTR path, int size);

/* The plug-in's help file: its own path with the extension ".HLP". FALSE when it does not fit. */
BOOL NPK_HelpFile(LPSTR path, int size);

#endif
