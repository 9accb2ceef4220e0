/* SPDX-License-Identifier: MIT */
/* The floor for bench/sqlite.sh: a plain C program that does what a
 * non-interactive run of orvantis-guid does on a one-record SQLite table, and
 * nothing else. It reads the first record's Data (its length and first 16
 * bytes, as the program does), writes the GUID line, asks the two questions
 * and the closing prompt, reading one answer line for each, and writes each
 * step at once. No data-source file, no checks beyond the read itself.
 *
 *   c_reader TABLE_FILE < answers
 */
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void put(const char* text) {
  size_t size = strlen(text);
  while (size > 0) {
    ssize_t n = write(1, text, size);
    if (n <= 0) return;
    text += n;
    size -= (size_t)n;
  }
}

/* Reads one answer line; 1 when it is "Y" or "y". */
static int read_line(void) {
  char c, first = 0;
  size_t length = 0;
  while (read(0, &c, 1) == 1 && c != '\n') {
    if (length++ == 0) first = c;
  }
  return length == 1 && (first == 'Y' || first == 'y');
}

static int ask(const char* prompt) {
  put(prompt);
  int yes = read_line();
  put("\n");
  return yes;
}

int main(int argc, char** argv) {
  unsigned char image[16] = {0};
  sqlite3* db = NULL;
  sqlite3_stmt* first = NULL;
  if (argc != 2 || sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT length(Data), substr(Data, 1, 16) FROM scid LIMIT 1", -1,
                         &first, NULL) != SQLITE_OK) {
    return 1;
  }
  if (sqlite3_step(first) == SQLITE_ROW && sqlite3_column_int(first, 0) == 16) {
    memcpy(image, sqlite3_column_blob(first, 1), 16);
  }
  sqlite3_finalize(first);
  sqlite3_close(db);

  char line[64];
  snprintf(line, sizeof line,
           "Orvantis GUID is {%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-"
           "%02X%02X%02X%02X%02X%02X}.\n\n",
           image[3], image[2], image[1], image[0], image[5], image[4], image[7], image[6], image[8],
           image[9], image[10], image[11], image[12], image[13], image[14], image[15]);
  put(line);
  ask("Would you like to copy this GUID to the clipboard? (Enter 'Y' or 'N') ");
  put("GUID not copied to clipboard.\n\n");
  ask("Would you like to save this GUID to file? (Enter 'Y' or 'N') ");
  put("GUID not saved to file.\n\n");
  put("Press 'Enter' or 'Return' to close this program . . . ");
  read_line();
  return 0;
}
