# Sources compiled on their own in a unity build: each defines a file-local name (a helper, a constant, a
# fixture) that a neighbour in the same batch defines too, or opens a namespace at file scope that makes a
# neighbour's names ambiguous, or includes the window system's headers, whose macros (None, Status…) break
# the names of the files after it. A file leaves this list once its local names are made its own.
set(VELKORA_UNITY_EXCLUDED
    src/conversations/VelkoraChatOneCells.cpp
    src/conversations/VelkoraChatOneViewController.cpp
    src/conversations/VelkoraChatRoomsTopicCells.cpp
    src/conversations/VelkoraChatRoomsTopicHeaderView.cpp
    src/conversations/VelkoraChatRoomsTopicViewController.cpp
    src/conversations/VelkoraChatRoomsViewController.cpp
    src/conversations/VelkoraChatsHistoryViewController.cpp
    src/conversations/VelkoraEnhancedKeyboardView.cpp
    src/conversations/VelkoraFeedbackViewController.cpp
    src/conversations/VelkoraNewMessageChooserViewController.cpp
    src/conversations/VelkoraStickerPackViewController.cpp
    src/conversations/VelkoraStickerStoreViewController.cpp
    src/platform/ui/ComposeSheet.cpp
    src/platform/ui/ImagePickerController.cpp
    src/platform/ui/LiveWindow.cpp
    src/quiz/VelkoraLeaderboardViewController.cpp
    src/quiz/VelkoraQuizPlayEndPanel.cpp
    src/quiz/VelkoraQuizPlayViewController.cpp
    src/quiz/VelkoraQuizProfileViewController.cpp
    src/quiz/VelkoraQuizSuggestQuestionViewController.cpp
    src/quiz/VelkoraQuizzesViewController.cpp
    src/shell/VelkoraAttributedLabel.cpp
    src/shell/VelkoraLazyImageView.cpp
    src/shell/VelkoraPanelViewHeader.cpp
    src/shell/VelkoraViewController.cpp
    src/shell/VelkoraViewControllerAccount.cpp
)

# The target a source belongs to decides the folder its properties are set in.
foreach(source ${VELKORA_UNITY_EXCLUDED})
    if(source MATCHES "^src/")
        set(owner velkora_objects)
    elseif(source MATCHES "^service/src/")
        set(owner velkora_service_lib)
    elseif(source MATCHES "^demo/")
        set(owner velkora-demo)
    elseif(source MATCHES "^tests/([^/]+)/")
        set(owner test_${CMAKE_MATCH_1})
    else()
        message(FATAL_ERROR "UnityExclusions: no target for ${source}")
    endif()
    if(TARGET ${owner})
        set_source_files_properties(${CMAKE_SOURCE_DIR}/${source} TARGET_DIRECTORY ${owner}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endforeach()

# In the sanitizer tree the instrumentation's own descriptors (globals, lambda types) name a batch's sources
# by the path the batch includes them by, which the file-prefix map does not reach, and the installed targets
# must name no folder of the build machine (tests/consumer/relocated.sh). CMake's batches include by absolute
# path, so these targets get batches of our own that include each source by its path from the source root,
# found through a search path spelt relative to the build tree, where the compiler runs.
if(VELKORA_SANITIZE AND VELKORA_UNITY)
    file(RELATIVE_PATH velkora_to_source ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    if(velkora_to_source STREQUAL "")
        set(velkora_to_source .)
    endif()
    get_property(velkora_modules GLOBAL PROPERTY VELKORA_MODULES)
    foreach(installed velkora_objects velkora_service_lib velkora-service ${velkora_modules})
        if(NOT TARGET ${installed})
            continue()
        endif()
        get_target_property(kind ${installed} TYPE)
        if(kind STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        set_target_properties(${installed} PROPERTIES UNITY_BUILD OFF)
        get_target_property(sources ${installed} SOURCES)
        get_target_property(source_dir ${installed} SOURCE_DIR)
        set(batch_text "")
        set(batch_size 0)
        set(batch_index 0)
        set(batch_files "")
        foreach(source ${sources} "<end>")
            if(NOT source STREQUAL "<end>")
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
                get_source_file_property(skip ${path} TARGET_DIRECTORY ${installed} SKIP_UNITY_BUILD_INCLUSION)
                file(RELATIVE_PATH from_root ${CMAKE_SOURCE_DIR} ${path})
                if(NOT path MATCHES "\\.cpp$" OR skip OR from_root MATCHES "^\\.\\./")
                    continue()
                endif()
                string(APPEND batch_text "#include \"${from_root}\"\n")
                set_source_files_properties(${path} TARGET_DIRECTORY ${installed} PROPERTIES HEADER_FILE_ONLY ON)
                math(EXPR batch_size "${batch_size} + 1")
            endif()
            if(batch_size GREATER 0 AND (batch_size EQUAL VELKORA_UNITY_BATCH_SIZE OR source STREQUAL "<end>"))
                set(batch_file ${CMAKE_BINARY_DIR}/relative-unity/${installed}_${batch_index}.cpp)
                # Written only when its text changes, so a reconfigure rebuilds nothing.
                file(CONFIGURE OUTPUT ${batch_file} CONTENT "${batch_text}" @ONLY)
                list(APPEND batch_files ${batch_file})
                set(batch_text "")
                set(batch_size 0)
                math(EXPR batch_index "${batch_index} + 1")
            endif()
        endforeach()
        target_sources(${installed} PRIVATE ${batch_files})
        target_compile_options(${installed} PRIVATE -iquote ${velkora_to_source})
    endforeach()
endif()
