/* A small C interface over TagLib: the application reads tags, the embedded
 * picture and lyrics, and writes title and artist, without handling TagLib
 * objects. Paths are NUL-terminated in the file system's own encoding; every
 * call opens the file afresh and closes it before returning, so calls may run
 * on any thread and in parallel. Files TagLib cannot open are read through
 * FFmpeg instead. */
#ifndef VELMO_TAG_BRIDGE_H
#define VELMO_TAG_BRIDGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Texts are UTF-8, at most 511 bytes, NUL-terminated and NUL-padded.
 * Integers are 0 when the file has none. 2,064 bytes in all. */
typedef struct TagRecord {
    char title[512];
    char artist[512];
    char album[512];
    char album_artist[512];
    int32_t track;
    int32_t disc;
    int32_t year;
    int32_t compilation; /* 1 when marked as part of a compilation */
} TagRecord;

/* 1: the record is filled. 0: no path or record (record untouched), or the
 * file cannot be opened or has no tag (record all zero). */
int32_t tl_read_tag_record(const char *path, TagRecord *record);

/* Picks the embedded picture to show (front cover first, then "other", then
 * the largest) and returns its size n; 0 when there is none. With no buffer
 * or a capacity of 0 it only reports n; with a capacity of at least n it
 * copies the n bytes; with a smaller capacity it copies nothing and returns
 * -n. */
int32_t tl_read_best_picture(const char *path, uint8_t *buffer, int32_t capacity);

/* 1: the lyrics are in the buffer, cut to capacity - 1 bytes and
 * NUL-terminated. 0: no path, no buffer or a capacity below 1 (buffer
 * untouched), or no lyrics (the buffer starts with a NUL). */
int32_t tl_read_lyrics(const char *path, char *buffer, int32_t capacity);

/* Sets the title and the artist (a null text leaves that tag as it is) and
 * saves the file: the changed file is written beside it and then renamed over
 * it, so any failure leaves the original as it was. 1: saved; -1: no path;
 * -2: the file cannot be opened; -3: it has no tag; -4: saving failed (a
 * read-only file, say); -5: its disk has no room for the changed copy. */
int32_t tl_write_basic_tags(const char *path, const char *title, const char *artist);

#ifdef __cplusplus
}
#endif

#endif
