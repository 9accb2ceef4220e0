/* SPDX-License-Identifier: MIT */
/* Makes the Paradox tables of bench/paradox.sh with Debian's pxlib: a table
 * "scid" of one Bytes field "Data" of 16 bytes holding COUNT records, the
 * first 00 01 02 ... 0F, the others counting from 1.
 *
 *   paradox_table FILE COUNT
 */
#include <paradox.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: paradox_table FILE COUNT\n");
    return 2;
  }
  long count = atol(argv[2]);
  FILE* file = fopen(argv[1], "w+");
  pxdoc_t* doc = PX_new();
  if (file == NULL || doc == NULL) return 1;
  pxfield_t* fields = doc->malloc(doc, sizeof(pxfield_t), "fields");
  fields[0].px_fname = PX_strdup(doc, "Data");
  fields[0].px_ftype = pxfBytes;
  fields[0].px_flen = 16;
  fields[0].px_fdc = 0;
  if (PX_create_fp(doc, fields, 1, file, pxfFileTypNonIndexDB) != 0) return 1;
  PX_set_tablename(doc, "scid");
  char record[16];
  for (long i = 0; i < count; ++i) {
    for (int b = 0; b < 16; ++b) record[b] = (char)(i == 0 ? b : (i >> (8 * (b % 4))) & 0xFF);
    if (PX_put_record(doc, record) < 0) return 1;
  }
  PX_close(doc);
  PX_delete(doc);
  return fclose(file) == 0 ? 0 : 1;
}
