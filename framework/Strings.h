#pragma once
// The framework's string functions. Lengths and positions count characters (Unicode code
// points: a surrogate pair is one character, and no result cuts one in two), positions
// are 1-based as the program expects.

#include "Types.h"

// The platform's line ending, which the program appends to end an output line.
String EndOfLine();

// Removes leading and trailing white space: blanks, tabs, line-ending characters and
// the other Unicode white space characters. What is left of a long text shares its
// characters, so it need not end in a NUL character: read it by its size.
String Trim(const String& s);
// The same, trimming in place when the text is not shared.
String Trim(String&& s);

// The numeric value of the number at the start of the text (after leading white space):
// optional sign, digits, optional decimal point and digits, optional exponent.
// 0 for a text that holds no number; never undefined behaviour (huge exponents give +-inf).
double Val(const String& s);

// Decimal text of a number ("-12"; a double without a fractional part prints without ".0").
String Str(Int32 n);
String Str(double d);

// 1-based position of the first occurrence of find in s (case-sensitive, whole characters
// only), 0 when absent or when find is empty.
Int32 InStr(const String& s, const String& find);
Int32 InStr(Int32 start, const String& s, const String& find);

// s with the first (leftmost) occurrence of find replaced (case-sensitive, the same rule as InStr).
String Replace(const String& s, const String& find, const String& replacement);
// s with every occurrence of find replaced.
String ReplaceAll(const String& s, const String& find, const String& replacement);

Int32 Len(const String& s);
String Left(const String& s, Int32 count);
String Right(const String& s, Int32 count);
String Mid(const String& s, Int32 start, Int32 count = -1);

// A double converted to Int32 the way the framework assigns numbers to integer
// properties: rounded to nearest (halves away from zero), clamped to the Int32 range,
// NaN gives 0.
Int32 ToInt32(double d);

// On screen only CR and LF end a line: Qt would also break at U+2028 and U+2029, which
// are characters of their line, so a text shown as one line shows them as blanks.
void _SeparatorsAsBlanks(QString& shown);
