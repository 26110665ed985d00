# A list of entries made from the files that are there: each file declares an
# entry named after itself (a road distance provider, an answer of the
# service stand-in), and a template gets their declarations and the list.
#   trasovka_entry_list(TEMPLATE OUTPUT TYPE PREFIX FILES...)
# fills @ENTRY_DECLARATIONS@ ("extern const TYPE Name;") and @ENTRY_LIST@
# ("&PREFIXName,") in TEMPLATE and writes OUTPUT.
function(trasovka_entry_list template output type prefix)
  set(files ${ARGN})
  list(SORT files)
  set(ENTRY_DECLARATIONS "")
  set(ENTRY_LIST "")
  foreach(file ${files})
    get_filename_component(name ${file} NAME_WE)
    string(APPEND ENTRY_DECLARATIONS "extern const ${type} ${name};\n")
    string(APPEND ENTRY_LIST "        &${prefix}${name},\n")
  endforeach()
  configure_file(${template} ${output} @ONLY)
endfunction()
