// Windows' INI files: the private-profile calls, over real files of the machine.
#pragma once

// Sections and keys match without regard to case; values lose the blanks around them and one pair of
// enclosing quotes. A file is read as UTF-16LE when it starts with that byte-order mark, else as 8-bit
// text (this platform's ANSI code page, UTF-8); a write keeps the file's form, and a new file is 8-bit.
extern "C" {
// section null: the section names; key null: the key names of the section; each list is a series of
// terminated texts ending in an empty one. Otherwise the value, or def (without its trailing blanks)
// when the file, section or key is missing. The text is cut to size - 1 units (size - 2 for lists);
// the answer is the number of units copied, without the terminator.
WINAPI DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size,
                                      LPCWSTR file);
// value null removes the key, key null the whole section. Creates the file when missing; FALSE when
// it cannot be written (a missing folder, a path of MAX_PATH units or more).
WINAPI BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
// The value read as a decimal number (leading digits only), or def.
WINAPI UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT def, LPCWSTR file);
}

#define GetPrivateProfileString GetPrivateProfileStringW
#define WritePrivateProfileString WritePrivateProfileStringW
#define GetPrivateProfileInt GetPrivateProfileIntW
