# Shared settings for every target of the project.
function(kelto_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
    endif()
endfunction()

# One library per layer; its sources are the layer folder's .cpp and .h files.
function(kelto_layer target)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX "/[^/]*\\.h$")
    if(NOT sources)
        # A layer that has no sources yet still takes part in the dependency graph.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
        set(KELTO_LINK_KIND INTERFACE PARENT_SCOPE)
        return()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    kelto_warnings(${target})
    set(KELTO_LINK_KIND PUBLIC PARENT_SCOPE)
endfunction()

# Every tests/<layer>/test_*.cpp is one Qt Test program, run headless.
function(kelto_tests layer_lib)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
    foreach(src ${tests})
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        target_link_libraries(${name} PRIVATE ${layer_lib} Qt6::Test)
        target_compile_definitions(${name} PRIVATE
            KELTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
            KELTO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
        kelto_warnings(${name})
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
            TIMEOUT 300)
    endforeach()
endfunction()
