option(KELTO_WERROR "Treat compiler warnings as errors (the ci preset)" OFF)

# Shared settings for every target of the project; with KELTO_WERROR a warning fails the build.
function(kelto_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
            $<$<BOOL:${KELTO_WERROR}>:-Werror>)
    endif()
endfunction()

# One library per layer; its sources are the layer folder's .cpp and .h files. EXCEPT names
# files of the folder (globs) that belong to another layer, ALSO files kept in another folder
# (globs relative to the project) that belong to this one.
function(kelto_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCEPT;ALSO")
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(pattern ${arg_EXCEPT})
        file(GLOB others CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
        list(REMOVE_ITEM files ${others})
    endforeach()
    foreach(pattern ${arg_ALSO})
        file(GLOB kept CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${pattern})
        list(APPEND files ${kept})
    endforeach()
    add_library(${target} STATIC ${files})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    kelto_warnings(${target})
endfunction()

# Holds a target's sources to Qt Core (Core) or to Qt Gui without widgets (Gui): the first header
# that every header of the module above includes is replaced on its include path by one that
# stops the compile, so that reaching it in any spelling (<QImage>, <QtWidgets/QWidget>) is an
# error, not only the spellings that the linked modules' include folders happen to leave out.
function(kelto_qt_ceiling target level)
    set(dir ${PROJECT_SOURCE_DIR}/cmake/qt-ceiling)
    if(level STREQUAL "Core")
        target_include_directories(${target} BEFORE PRIVATE ${dir}/no-gui ${dir}/no-widgets)
    elseif(level STREQUAL "Gui")
        target_include_directories(${target} BEFORE PRIVATE ${dir}/no-widgets)
    else()
        message(FATAL_ERROR "kelto_qt_ceiling: Core or Gui, not ${level}")
    endif()
endfunction()

# Every tests/<layer>/test_*.cpp is one Qt Test program, run headless.
function(kelto_tests layer_lib)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
    foreach(src ${tests})
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        target_link_libraries(${name} PRIVATE ${layer_lib} Qt6::Test)
        target_compile_definitions(${name} PRIVATE KELTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
        kelto_warnings(${name})
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
            TIMEOUT 300)
    endforeach()
endfunction()
