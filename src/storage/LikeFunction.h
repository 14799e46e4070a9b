#pragma once
// The program's own like(), registered on every connection in place of the
// engine's built-in one. Statement texts keep their LIKE; the engine calls this
// function for it. The results are the built-in's exactly: "%" and "_"
// wildcards, the ESCAPE character, case folding of ASCII letters only, "_" as
// one UTF-8 character, NULL for a NULL argument, the same errors for a bad
// escape and an over-long pattern. What differs is the speed of the shape every
// search uses, "%word%": the text is scanned 32 bytes at a time for the word
// (16 on a processor without AVX2).
struct sqlite3;

namespace lorvik {

// How "%word%" scans a text: the widest vectors the processor has, 16 bytes
// at a time, or byte by byte. All give the same answers; the narrower ones are
// there so that the tests can hold each against the built-in on any machine.
enum class LikeScan { Widest, Vector16, Bytes };

// Registers like(pattern, text) and like(pattern, text, escape) on the
// connection. Returns the engine's result code; on a failure the built-in
// stays in place, which gives the same results more slowly.
int RegisterLikeFunction(sqlite3* db, LikeScan scan = LikeScan::Widest);

}  // namespace lorvik
