/*
 * Connects the single-export form to Instance. The plug-in keeps the library handle and its main
 * export. create stores the record that main answers, and the instance then passes dispatcher
 * calls, events and blocks to that record. Events are queued through the dispatcher instead of
 * being delivered directly.
 */
#include "host/single_export_host.h"

namespace host {

using host_protocol::single_export::MainExport;

SingleExportPlugin::SingleExportPlugin(const std::string& path)
    : library_(std::make_shared<const PluginLibrary>(path)),
      main_(library_->requireExport<MainExport>("main")) {}

std::unique_ptr<SingleExportInstance> SingleExportPlugin::create(
    const InstanceOptions& options) const {
    // Built with new because Instance's inherited constructor is private here and only this friend
    // class may call it.
    std::unique_ptr<SingleExportInstance> instance(new SingleExportInstance(library_, options));
    instance->record_ = instance->createRecord<host_protocol::single_export::ModuleRecord>(
        "main", [this](host_protocol::HostCallback callback) { return main_(callback); });
    return instance;
}

SingleExportInstance::~SingleExportInstance() {
    closeIfOpen();
}

intptr_t SingleExportInstance::dispatchToRecord(int32_t opcode, int32_t index, int32_t value,
                                                void* ptr, float opt) {
    // The dispatcher receives the record itself as its first argument.
    return record_->dispatcher(record_, opcode, index, value, ptr, opt);
}

void SingleExportInstance::deliverToRecord(const host_protocol::ModuleEvent& event) {
    // The copy gives a non-const pointer that lives only for this call; the module copies the
    // event into its own queue.
    host_protocol::ModuleEvent copy = event;
    dispatchToRecord(int32_t(host_protocol::DispatcherOpcode::QueueEvent), 0, 0, &copy, 0.0f);
}

bool SingleExportInstance::moduleProperties(host_protocol::ModuleProperties& props) {
    // Zeroed first so that any field the module leaves unset reads as zero.
    props = host_protocol::ModuleProperties{};
    return dispatch(host_protocol::DispatcherOpcode::GetModuleProperties, 0, 0, &props) != 0;
}

void SingleExportInstance::runBlock(int32_t start, int32_t count) {
    // In this form process takes the record, not the instance.
    record_->process(record_, start, count);
}

}  // namespace host
