# Writes the model's COM face (ZarpModel2DFace) from the method lists of
# model/ZarpInterfaces.h: one override per method of IZarpSerializable and
# IZarpModel2D that answers E_POINTER for a null out parameter (every pointer
# parameter but an interface pointer, which is an in parameter) and runs the
# model's own method inside the interface boundary (ComBoundary).
#
#   cmake -DINTERFACES=<ZarpInterfaces.h> -DOUTPUT=<header> -P GenerateModelFace.cmake
cmake_minimum_required(VERSION 3.20)

file(READ "${INTERFACES}" text)
# One logical line per macro: drop the line continuations.
string(REGEX REPLACE "\\\\\n" " " text "${text}")

function(method_list macro out)
  string(REGEX MATCH "#define ${macro}\\(X\\)[^\n]*" body "${text}")
  if(NOT body)
    message(FATAL_ERROR "no method list ${macro} in ${INTERFACES}")
  endif()
  string(REGEX MATCHALL "X\\([A-Za-z_][A-Za-z_0-9]*, *\\([^()]*\\)\\)" methods "${body}")
  set(${out} "${methods}" PARENT_SCOPE)
endfunction()

method_list(VK_IZARPSERIALIZABLE_METHODS serializable)
method_list(VK_IZARPMODEL2D_METHODS model)

set(members "")
set(count 0)
foreach(m IN LISTS serializable model)
  string(REGEX REPLACE "^X\\(([A-Za-z_0-9]+), *\\(([^()]*)\\)\\)$" "\\1" name "${m}")
  string(REGEX REPLACE "^X\\(([A-Za-z_0-9]+), *\\(([^()]*)\\)\\)$" "\\2" params "${m}")
  string(STRIP "${params}" params)
  set(args "")
  set(decls "")
  set(checks "")
  if(NOT params STREQUAL "")
    string(REPLACE "," ";" plist "${params}")
    foreach(p IN LISTS plist)
      string(STRIP "${p}" p)
      if(NOT p MATCHES "^(.*[^A-Za-z_0-9])([A-Za-z_][A-Za-z_0-9]*)$")
        message(FATAL_ERROR "cannot read parameter '${p}' of ${name}")
      endif()
      set(type "${CMAKE_MATCH_1}")
      set(pname "${CMAKE_MATCH_2}")
      # One spelling per type: "LONG * id" and "LONG* id" both give "LONG* id".
      string(REGEX REPLACE " +" " " type "${type}")
      string(REPLACE " *" "*" type "${type}")
      string(STRIP "${type}" type)
      list(APPEND decls "${type} ${pname}")
      list(APPEND args "${pname}")
      if(type MATCHES "\\*" AND NOT type MATCHES "^ *IZarp")
        list(APPEND checks "!${pname}")
      endif()
    endforeach()
  endif()
  list(JOIN args ", " arglist)
  list(JOIN decls ", " decllist)
  set(member "  HRESULT ${name}(${decllist}) override {\n")
  if(checks)
    list(JOIN checks " || " cond)
    string(APPEND member "    if (${cond}) return E_POINTER;\n")
  endif()
  string(APPEND member "    return ComBoundary(S_FALSE, [&] {\n      const RunLock run;\n      return Model::${name}(${arglist});\n    });\n  }\n")
  string(APPEND members "${member}")
  math(EXPR count "${count} + 1")
endforeach()

set(header "// Generated from model/ZarpInterfaces.h by module/GenerateModelFace.cmake: do not edit.
//
// The model as the COM face presents it: every method answers E_POINTER,
// writing nothing, when one of its out parameters (or the archive) is null;
// otherwise the model's own method runs inside the interface boundary, so a
// C++ exception is answered as E_OUTOFMEMORY (std::bad_alloc) or S_FALSE and
// never reaches the host, and under the process-wide run lock, so host
// threads sharing a model, its mesh and its analysis take turns with each
// other and with every meshing and analysis (the lock is recursive: the
// model's call into its linked mesh after a support or load edit takes it
// again). In parameters are not checked here (a null BSTR is the empty text,
// a null mesh unlinks). ${count} methods.
#pragma once

#include \"model/ComBoundary.h\"
#include \"model/ZarpModel2D.h\"
#include \"platform/RunLock.h\"

// `Model` is ZarpModel2D or a class derived from it (tests derive one that
// throws).
template <class Model>
class ZarpModel2DFace : public Model {
 public:
${members}};

")

# Rewritten only when the text changes, so dependants rebuild only then.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL header)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${header}")
