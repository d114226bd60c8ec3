// HXDIALOG: the HXAD host's modal dialog library, as the add-on sees it.
// Every function returns 5100 on success and -5001 otherwise.
#pragma once
#include <cstdint>

extern "C" {

typedef int32_t DlgFileHandle;
typedef int32_t DlgHandle;

// Handed to every action. The tile key is carried so an action can tell which tile fired.
struct DlgPacket {
    DlgHandle dialog;
    const char* key;
    const char* value;
    int reason;  // 1 tile worked, 2 edit box lost focus, 4 double click in a list
    int x, y;    // picked position of an image button, tile pixels
    void* client;
};

typedef void (*DlgAction)(DlgPacket* packet);
typedef void (*DlgInitAction)(DlgHandle dialog);

int Dlg_DialogLoad(const char* fileName, DlgFileHandle* file);
int Dlg_DialogUnload(DlgFileHandle file);
int Dlg_DialogNew(const char* key, DlgFileHandle file, DlgAction defaultAction, DlgHandle* dialog);
int Dlg_DialogNewPositioned(const char* key, DlgFileHandle file, DlgAction defaultAction, int x,
                            int y, DlgHandle* dialog);
int Dlg_DialogStart(DlgHandle dialog, int* status, DlgInitAction init);
int Dlg_DialogDone(DlgHandle dialog, int status);
int Dlg_DialogDonePositioned(DlgHandle dialog, int status, int* x, int* y);

int Dlg_TileAction(DlgHandle dialog, const char* key, DlgAction action);
int Dlg_TileSet(DlgHandle dialog, const char* key, const char* text);
int Dlg_TileGet(DlgHandle dialog, const char* key, char* buffer, int size);
int Dlg_TileMode(DlgHandle dialog, const char* key, int mode);  // 0 enable, 1 disable, 2 focus

int Dlg_ListStart(DlgHandle dialog, const char* key, int operation, int index);
int Dlg_ListAdd(const char* text);
int Dlg_ListGet(int* index, char* buffer, int size);
int Dlg_ListEnd(void);

int Dlg_TileDimensions(DlgHandle dialog, const char* key, int* width, int* height);
int Dlg_ImageStart(DlgHandle dialog, const char* key);
int Dlg_ImageFill(int x1, int y1, int x2, int y2, int color);
int Dlg_ImageVector(int x1, int y1, int x2, int y2, int color);
int Dlg_ImageEnd(void);

}  // extern "C"
