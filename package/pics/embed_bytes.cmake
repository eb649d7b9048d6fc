# cmake -DIN=<file> -DOUT=<file.inc> -P embed_bytes.cmake
# Writes the bytes of IN as a comma-separated list of hex literals, sixteen a
# line, for an array initialiser. Rewrites OUT only when the list changed.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," list "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" list "${list}")
file(WRITE ${OUT}.tmp "${list}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
