// Feature ids and names: every screen the kit can show is a feature with a small id and a short name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkora {

// One entry of the session's registry: a feature, whether it was marked for preloading (its badge counts
// from then on) and the host's blocks waiting for its first load.
class VelkoraFeatureDetails {
public:
    VelkoraFeatureDetails() = default;
    VelkoraFeatureDetails(int32_t featureId, std::string name) : featureId_(featureId), name_(std::move(name)) {}
    int32_t featureId() const { return featureId_; }
    void setFeatureId(int32_t id) { featureId_ = id; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Every block a host handed in waits for the first load and runs once: a second preload adds its block
    // beside the first, and a preload without one (the sidebar's own) takes none away.
    void addCompletionBlock(std::function<void()> block) {
        if (block) completionBlocks_.push_back(std::move(block));
    }
    size_t waitingBlocks() const { return completionBlocks_.size(); }
    // Hands the waiting blocks out once, in the order they came, and forgets them.
    std::vector<std::function<void()>> takeCompletionBlocks() {
        auto blocks = std::move(completionBlocks_);
        completionBlocks_.clear();
        return blocks;
    }
    bool wasPreloaded() const { return wasPreloaded_; }
    void setWasPreloaded(bool preloaded) { wasPreloaded_ = preloaded; }

private:
    int32_t featureId_ = 0;
    std::string name_;
    std::vector<std::function<void()>> completionBlocks_;
    bool wasPreloaded_ = false;
};

struct VelkoraFeatureRegistry {
    struct Entry {
        int32_t featureId;
        const char* name;
    };
    // The registry's entries, in id order.
    static const Entry* entries(size_t* count);
    // Null for an id not in the registry.
    static std::optional<std::string> featureNameById(uint32_t featureId);
    // 5 when no entry has the name.
    static int32_t featureIdByName(std::optional<std::string_view> name);
};

} // namespace velkora
