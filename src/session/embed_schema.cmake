# cmake -DSCHEMA_DIR=... -DOUT=... -P embed_schema.cmake
# Writes a C++ source defining brivona::schemaSql() with the bytes of every
# schema/*.sql file.
file(GLOB files ${SCHEMA_DIR}/*.sql)
list(SORT files)
set(body "")
set(lookup "")
set(index 0)
foreach(f ${files})
  get_filename_component(name ${f} NAME_WE)
  file(READ ${f} hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char k${index}[] = {\n${bytes}0x00};\n")
  string(APPEND lookup "    if (name == \"${name}\") return {reinterpret_cast<const char*>(k${index}), ${size}};\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Generated from schema/*.sql by embed_schema.cmake: do not edit.
#include \"session/schema.h\"

namespace brivona {
namespace {
${body}}  // namespace

std::string_view schemaSql(std::string_view name) {
${lookup}    return {};
}

}  // namespace brivona
")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
