option(KELTO_WERROR "Treat compiler warnings as errors (the ci preset)" OFF)

# Shared settings for every target of the project; with KELTO_WERROR a warning fails the build.
function(kelto_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
            $<$<BOOL:${KELTO_WERROR}>:-Werror>)
    endif()
endfunction()

# One library per layer; its sources are the layer folder's .cpp and .h files.
function(kelto_layer target)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    kelto_warnings(${target})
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
