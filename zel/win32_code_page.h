#pragma once
// The system's ANSI code page as the text functions take it (Windows builds): the
// archive library's own DLL reads it for the names it matches, and so does the engine.
namespace zel {

// Upper- and lower-case forms byte by byte: a lead byte alone stays as it is, as
// CharUpperBuffA leaves double-byte characters alone.
void SystemCaseTables(unsigned char upper[256], unsigned char lower[256]);
// The lead bytes of a double-byte code page; none in others.
void SystemLeadBytes(bool lead[256]);

}  // namespace zel
