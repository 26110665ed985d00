# Precompiled Qt headers. Parsing Qt's headers is most of the time of
# compiling a file of this project, and the same headers are parsed for every
# library file, test and tool. Two sets are compiled once and reused by every
# target: "core" (Qt Core and Gui, what the libraries without widgets see) and
# "widgets" (Qt Widgets besides), for the windows and their tests.
#
# Only Qt's own module headers go in. Those do not look at the macros that
# differ from target to target (QT_WIDGETS_LIB and the like, which Qt Test's
# headers read), so one set serves targets that link different Qt modules;
# the files still include what they use themselves.
option(TRASOVKA_PRECOMPILED_HEADERS "Compile Qt's headers once for all targets" ON)
if(TRASOVKA_FUZZ)
  # The fuzz build instruments some libraries and not others.
  set(TRASOVKA_PRECOMPILED_HEADERS OFF)
endif()

if(TRASOVKA_PRECOMPILED_HEADERS)
  set(pch_source ${CMAKE_BINARY_DIR}/generated/precompiled.cpp)
  file(WRITE ${pch_source} "// The precompiled headers are made from this empty file.\n")
  foreach(set core widgets)
    add_library(trasovka_pch_${set} OBJECT ${pch_source})
    set_target_properties(trasovka_pch_${set} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_link_libraries(trasovka_pch_${set} PRIVATE Qt6::Core Qt6::Gui)
    set(headers <QtCore/QtCore> <QtGui/QtGui> <memory> <vector> <functional> <optional>)
    if(set STREQUAL "widgets")
      target_link_libraries(trasovka_pch_${set} PRIVATE Qt6::Widgets)
      list(APPEND headers <QtWidgets/QtWidgets>)
    endif()
    target_precompile_headers(trasovka_pch_${set} PRIVATE ${headers})
  endforeach()
endif()

# trasovka_precompiled(core|widgets <target>...): the targets compile with
# that set of precompiled headers.
function(trasovka_precompiled set)
  if(NOT TRASOVKA_PRECOMPILED_HEADERS)
    return()
  endif()
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM trasovka_pch_${set})
  endforeach()
endfunction()
