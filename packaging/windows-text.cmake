# A text file for Windows users: IN (UTF-8, LF) written to OUT with CR LF line
# ends and a UTF-8 byte-order mark. Usage: cmake -DIN=... -DOUT=... -P windows-text.cmake
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${OUT} "${bom}${text}")
