#include "archivers/private/member_plan.h"

#include "archivers/private/landing.h"

namespace terminal::archivers {

namespace {

MemberPlan stop(MemberStep step, std::string why) {
    MemberPlan plan;
    plan.step = step;
    plan.why = std::move(why);
    return plan;
}

// The first element of a member's path that the store keeps for itself.
const std::string* store_element(const MemberPath& path) {
    for (const std::string& f : path.folders) {
        if (is_store_name(f)) {
            return &f;
        }
    }
    return is_store_name(path.name) ? &path.name : nullptr;
}

} // namespace

MemberPlan plan_member(const SourceMember& entry, bool keep_folders) {
    if (!entry.failed.empty()) {
        return stop(MemberStep::Failed, entry.failed);
    }
    if (!entry.refused.empty()) {
        return stop(MemberStep::Refused, entry.refused);
    }
    if (entry.kind == MemberKind::Link) {
        return stop(MemberStep::Refused, "link");
    }
    if (entry.kind != MemberKind::File && entry.kind != MemberKind::Directory) {
        return stop(MemberStep::Refused, "not a file");
    }
    const bool folder = entry.kind == MemberKind::Directory;
    if (folder && !keep_folders) {
        return stop(MemberStep::LeftOut, "");
    }
    MemberPlan plan;
    plan.path = map_member_path(entry.path);
    plan.path.changed = plan.path.changed || entry.name_changed;
    if (plan.path.verdict != NameVerdict::Ok) {
        return stop(MemberStep::Refused, std::string(verdict_text(plan.path.verdict)));
    }
    if (folder) {
        plan.path.folders.push_back(plan.path.name);
    } else if (!keep_folders) {
        plan.path.folders.clear();
    }
    if (const std::string* own = store_element(plan.path)) {
        // A folder of such a name is refused; a file is left out and the
        // rest goes on (the store's lists are never written from an archive).
        if (folder) {
            return stop(MemberStep::Refused, std::string(kStoreNameNote));
        }
        plan.step = MemberStep::StoreName;
        plan.why = *own;
        return plan;
    }
    plan.step = folder ? MemberStep::Folder : MemberStep::File;
    return plan;
}

} // namespace terminal::archivers
