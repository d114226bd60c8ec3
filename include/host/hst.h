// HST: the development interface of the HXAD host, as the add-on sees it.
//
// The host owns every node, string and selection set it hands out; the caller
// releases lists it built (hst_buildlist, hst_newrb) with hst_relrb and host
// strings with hst_strfree. Statuses are HostStatus codes.
#pragma once
#include <cstdint>

extern "C" {

// Result types of a node (the add-on's type names in comments).
enum : int16_t {
    RTNONE = 5000,    // "NONE"
    RTREAL = 5001,    // "REAL"
    RTPOINT = 5002,   // "2D POINT"
    RTSHORT = 5003,   // "SHORT"
    RTANG = 5004,     // "ANGLE"
    RTSTR = 5005,     // "STRING"
    RTENAME = 5006,   // "ENAME"
    RTPICKS = 5007,   // "PICKS"
    RTORINT = 5008,   // "ORINT"
    RT3DPOINT = 5009, // "3D POINT"
    RTLONG = 5010,    // "LONG"
    RTVOID = 5014,    // "VOID"
    RTLB = 5016,      // "LIST BEGIN"
    RTLE = 5017,      // "LIST END"
    RTDOTE = 5018,    // "DOTTED PAIR"
    RTNIL = 5019,     // "NIL"
    RTDXF0 = 5020,    // heads entity and table lists
    RTT = 5021,       // LISP T
};

// Host statuses.
enum : int {
    RTNORM = 5100,
    RTNOINPUT = 5000,
    RTERROR = -5001,
    RTCAN = -5002,
    RTKWORD = -5003,
};

typedef int64_t hst_name[2];  // word 0: tag and drawing slot, word 1: id
typedef double hst_point[3];

struct hst_resbuf {
    hst_resbuf* rbnext;
    int16_t restype;
    union {
        double rreal;
        double rpoint[3];
        int16_t rint;
        int32_t rlong;
        char* rstring;
        int64_t rlname[2];
        struct {
            int16_t clen;
            char* buf;
        } rbinary;
    } resval;
};

typedef int (*hst_export_fn)(void);

// Registration.
int hst_register(const char* hostName, const char* exportName);
int hst_delcmd(const char* commandName);
int hst_actcmd(const char* commandName);

// Arguments and results.
hst_resbuf* hst_getargs(void);
int hst_retint(int value);
int hst_retreal(double value);
int hst_retstr(const char* text);
int hst_retlist(const hst_resbuf* list);
int hst_retval(const hst_resbuf* node);
int hst_retnil(void);
int hst_retvoid(void);
int hst_retpoint(const double* point);  // 3D point result
int hst_retname(const hst_name name, int type);

// Input.
int hst_initget(int bits, const char* keywords);
int hst_getint(const char* prompt, int* value);
int hst_getreal(const char* prompt, double* value);
int hst_getdist(const double* base, const char* prompt, double* value);
int hst_getangle(const double* base, const char* prompt, double* value);
int hst_getpoint(const double* base, const char* prompt, double* point);
int hst_getcorner(const double* base, const char* prompt, double* point);
int hst_getkword(const char* prompt, char* reply);   // reply holds 132 bytes
int hst_getstring(int allowBlanks, const char* prompt, char* reply);  // 132 bytes
int hst_getinput(char* reply);                        // 132 bytes
int hst_entsel(const char* prompt, hst_name name, double* point);
int hst_grread(int track, int mode, int* type, hst_resbuf* node);
int hst_getfiled(const char* title, const char* defaultName, const char* ext, int flags,
                 hst_resbuf* result);

// Output.
int hst_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int hst_prompt(const char* text);
int hst_alert(const char* text);
int hst_grtext(const char* text);
int hst_fail(const char* text);

// Variables, symbols, settings.
int hst_getvar(const char* name, hst_resbuf* result);
int hst_setvar(const char* name, const hst_resbuf* value);
int hst_getsym(const char* name, hst_resbuf** value);
int hst_putsym(const char* name, const hst_resbuf* value);
int hst_fgetenv(const char* name, char* buffer);  // buffer holds 260 bytes

// Entities.
hst_resbuf* hst_buildlist(int code, ...);
int hst_entmake(const hst_resbuf* list);
hst_resbuf* hst_entget(const hst_name name);
int hst_entnext(const hst_name name, hst_name next);  // name null: first entity
int hst_entlast(hst_name name);
int hst_entmod(const hst_resbuf* list);
int hst_entupd(const hst_name name);
int hst_entdel(const hst_name name);
int hst_entcheck(const hst_name name);

// Selection sets.
int hst_ssget(const char* mode, const void* pt1, const void* pt2, const hst_resbuf* filter,
              hst_name set);
int hst_sslength(const hst_name set, int32_t* length);
int hst_ssname(const hst_name set, int32_t index, hst_name name);
int hst_ssdel(const hst_name name, const hst_name set);
int hst_ssadd(const hst_name name, const hst_name set, hst_name result);
int hst_ssfree(const hst_name set);

// Symbol tables.
hst_resbuf* hst_tblsearch(const char* table, const char* name, int next);
int hst_tblmake(const hst_resbuf* list);
int hst_tblmod(const hst_resbuf* list);

// Commands, graphics, files, memory, others.
int hst_command(int code, ...);
int hst_cmd(const hst_resbuf* list);
int hst_grdraw(const double* from, const double* to, int color, int highlight);
int hst_redraw(const hst_name name, int mode);
int hst_findfile(const char* name, char* fullPath);  // fullPath holds 260 bytes
hst_resbuf* hst_newrb(int type);
void hst_relrb(hst_resbuf* list);
char* hst_strmalloc(int size);
void hst_strfree(char* text);
int hst_invoke(const hst_resbuf* list, hst_resbuf** result);
int hst_xload(const char* path);
int hst_usrbrk(void);
int hst_rtos(double value, int units, int precision, char* buffer);
double hst_angle(const double* p1, const double* p2);
int hst_inters(const double* p1, const double* p2, const double* p3, const double* p4,
               int segmentsOnly, double* result);
void* hst_gethandle(void);

}  // extern "C"
