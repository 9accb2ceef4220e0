/* SPDX-License-Identifier: MIT */
/* The boundary between the program and its modules (the engines with a heavy
 * client library, the terminal dialog). Plain C, so that each side may carry
 * its own C++ run time: the executables link theirs statically, modules use the
 * shared one, and a MinGW DLL holds its own. Nothing of C++ crosses: no
 * exception, no std:: object, no class with virtual functions.
 *
 * Every object is an opaque handle whose first member points to a table of
 * functions, as sqlite3_file and sqlite3_io_methods are. Unlike those, the
 * tables have no compatible versions: a module must come from the same build
 * as the program (OrvModule's build id), so no side ever reads a `version`
 * to choose what a table holds. The `version` fields only make a table of
 * another build, handed over by mistake, a clear refusal. Every call
 * that can fail returns an OrvStatus; on ORV_FAILED it has filled the
 * OrvFailure that the caller passed, with a message in memory that the callee
 * owns until its next call on the same object (for calls without an object:
 * on the same module). Every entry of a module catches everything. */
#ifndef ORVANTIS_RUNTIME_MODULE_ABI_H
#define ORVANTIS_RUNTIME_MODULE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a table below changes its shape or meaning; every table
 * carries it, and a module whose build id differs is refused anyway. */
enum { ORV_INTERFACE_VERSION = 10 };

typedef enum OrvStatus { ORV_OK = 0, ORV_FAILED = 1 } OrvStatus;

/* The failure family of the program, as data. */
typedef enum OrvFailureKind {
  ORV_FAILURE_PLAIN = 0,         /* Exception */
  ORV_FAILURE_IO = 1,            /* EInOutError, with its error number */
  ORV_FAILURE_DATABASE = 2,      /* EDatabaseError */
  ORV_FAILURE_ENGINE = 3,        /* EDBEngineError */
  ORV_FAILURE_OUT_OF_MEMORY = 4, /* an allocation that failed */
  ORV_FAILURE_WAIT_ENDED = 5     /* EWaitEnded: the deadline ended a wait */
} OrvFailureKind;

typedef struct OrvFailure {
  int kind;            /* an OrvFailureKind */
  int error_number;    /* of an I/O failure; 0 for the others */
  const char* message; /* NUL-terminated; owned by the callee, see above */
} OrvFailure;

/* Where a secret typed at a prompt goes, byte by byte: the caller's own
 * wiped buffer, so that no copy stays in the module. */
typedef struct OrvSecretSink {
  void* context;
  OrvStatus (*append)(void* context, char byte);
} OrvSecretSink;

/* The data-access layer's prompts, which the program offers the engines and
 * the terminal module offers the program. `answered` is set to 0 when there
 * is no terminal, the user cancelled, or (login) the answer was empty. */
typedef struct OrvPrompts {
  int version;
  void* context;
  OrvStatus (*ask_login_password)(void* context, const char* data_source, const char* user,
                                  OrvSecretSink* password, int* answered, OrvFailure* failure);
  OrvStatus (*ask_table_password)(void* context, const char* table, int again,
                                  OrvSecretSink* password, int* answered, OrvFailure* failure);
  /* What an engine waits for, or "" when the wait is over; never fails. */
  void (*show_wait)(void* context, const char* what);
  /* One step of the run for its trace (--verbose); NULL when the run keeps
   * none, so that a module forms no line. Never fails. */
  void (*trace)(void* context, const char* step);
} OrvPrompts;

/* ---- Engines ---------------------------------------------------------- */

/* One setting of a data source, its key in lower case: those that its kind
 * declares (store/data_source_kinds.h), as the data-source file gives them. */
typedef struct OrvSetting {
  const char* key;
  const char* value;
} OrvSetting;

typedef struct OrvDataSource {
  const char* name;
  const char* type;
  const OrvSetting* settings;
  size_t setting_count;
  const char* defined_in;
  int64_t deadline_ms; /* the bound of a run's waits */
} OrvDataSource;

/* The strings stay valid as long as the cursor. */
typedef struct OrvFieldDef {
  const char* name;
  int required;
  int read_only;
  const char* unsuitable; /* why it cannot hold 16 bytes; "" when it can */
} OrvFieldDef;

typedef struct OrvFieldValue {
  int blank;
  uint64_t length;             /* the whole value's length in bytes */
  const char* unsuitable_kind; /* "" for bytes; valid until the next call */
  uint8_t head[16];            /* its first bytes, up to 16 */
} OrvFieldValue;

typedef struct OrvCursor OrvCursor;
typedef struct OrvCursorMethods {
  int version;
  OrvStatus (*field_count)(OrvCursor* cursor, size_t* count, OrvFailure* failure);
  OrvStatus (*field)(OrvCursor* cursor, size_t index, OrvFieldDef* def, OrvFailure* failure);
  OrvStatus (*is_empty)(OrvCursor* cursor, int* empty, OrvFailure* failure);
  OrvStatus (*read)(OrvCursor* cursor, size_t field, OrvFieldValue* value, OrvFailure* failure);
  OrvStatus (*read_only)(OrvCursor* cursor, int* read_only, OrvFailure* failure);
  /* Why a first record would be refused; "" for nothing in the way, NULL where
   * the engine cannot tell. Valid until the next call. */
  OrvStatus (*write_refusal)(OrvCursor* cursor, const char** refusal, OrvFailure* failure);
  OrvStatus (*begin_append_if_empty)(OrvCursor* cursor, int* begun, OrvFailure* failure);
  OrvStatus (*append)(OrvCursor* cursor, size_t field, const uint8_t value[16],
                      OrvFailure* failure);
  OrvStatus (*commit)(OrvCursor* cursor, int* stored, OrvFailure* failure);
  OrvStatus (*close)(OrvCursor* cursor, OrvFailure* failure);
  void (*release)(OrvCursor* cursor); /* never fails; the handle is gone after */
} OrvCursorMethods;
struct OrvCursor {
  const OrvCursorMethods* methods;
};

typedef struct OrvConnection OrvConnection;
typedef struct OrvConnectionMethods {
  int version;
  /* Opens the table, its first record current; `cursor` is set to NULL where
   * the data source has no table of that name. */
  OrvStatus (*find_table)(OrvConnection* connection, const char* table, OrvCursor** cursor,
                          OrvFailure* failure);
  void (*release)(OrvConnection* connection);
} OrvConnectionMethods;
struct OrvConnection {
  const OrvConnectionMethods* methods;
};

/* A server engine connects; a file engine opens a table file, whose waits
 * (another program's lock) end within `deadline_ms` of the call. The one it
 * does not offer is NULL. The prompts table outlives every object made. */
typedef struct OrvEngineMethods {
  int version;
  OrvStatus (*connect)(const OrvDataSource* source, const OrvPrompts* prompts,
                       OrvConnection** connection, OrvFailure* failure);
  OrvStatus (*open_file)(const char* path, int64_t deadline_ms, const OrvPrompts* prompts,
                         OrvCursor** cursor, OrvFailure* failure);
  /* An engine with named data sources of its platform (ODBC's DSNs): whether
   * it knows `name` (without regard to case), with its own spelling in
   * `spelled` (NUL-terminated, cut to `capacity`). NULL where it has none. */
  OrvStatus (*find_data_source)(const char* name, char* spelled, size_t capacity, int* found,
                                OrvFailure* failure);
  /* A server engine: creates the empty GUID table on `source` and tells what
   * it made in `created` (NUL-terminated, cut to `capacity`). NULL where the
   * engine makes none. */
  OrvStatus (*create_table)(const OrvDataSource* source, const OrvPrompts* prompts, char* created,
                            size_t capacity, OrvFailure* failure);
  /* Refuses settings that may not be kept in a data-source file (a password
   * in a connection string); reaches nothing. NULL where all may be kept. */
  OrvStatus (*check_settings)(const OrvDataSource* source, OrvFailure* failure);
} OrvEngineMethods;

/* ---- The terminal dialog ---------------------------------------------- */

typedef struct OrvSaveDialogSettings {
  const char* filter;
  int filter_index;
  const char* default_ext;
  unsigned options;
  const char* initial_dir;
  const char* title;
} OrvSaveDialogSettings;

typedef struct OrvTerminalMethods {
  int version;
  /* On an accepted name, `accepted` is 1 and `file_name` holds its full path. */
  OrvStatus (*execute_save_dialog)(const OrvSaveDialogSettings* settings, char* file_name,
                                   size_t capacity, int* accepted, OrvFailure* failure);
  const OrvPrompts* (*prompts)(void); /* lives as long as the process */
} OrvTerminalMethods;

/* ---- A module's entry ------------------------------------------------- */

/* What the one exported function of a module returns. `methods` is an
 * OrvEngineMethods (symbol orvantis_engine_entry) or an OrvTerminalMethods
 * (symbol orvantis_terminal_entry). A module from another build is refused. */
typedef struct OrvModule {
  uint32_t interface_version;
  const char* build_id;
  const void* methods;
} OrvModule;

typedef const OrvModule* (*OrvModuleEntry)(void);

/* Marks a module's entry as exported (modules hide everything else). */
#if defined(_WIN32)
#define ORV_MODULE_EXPORT __declspec(dllexport)
#else
#define ORV_MODULE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
}
#endif

#endif /* ORVANTIS_RUNTIME_MODULE_ABI_H */
