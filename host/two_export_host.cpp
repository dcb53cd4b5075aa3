/*
 * Connects the two-export form to Instance. The plug-in holds both exports, and create stores the
 * record that makeModule answers. Events go straight to the record's eventHandler, which acts on
 * them at once. Blocks run through the record's process field.
 */
#include "host/two_export_host.h"

namespace host {

using host_protocol::two_export::GetModulePropertiesExport;
using host_protocol::two_export::MakeModuleExport;

TwoExportPlugin::TwoExportPlugin(const std::string& path)
    : library_(std::make_shared<const PluginLibrary>(path)),
      getModuleProperties_(
          library_->requireExport<GetModulePropertiesExport>("getModuleProperties")),
      makeModule_(library_->requireExport<MakeModuleExport>("makeModule")) {}

std::unique_ptr<TwoExportInstance> TwoExportPlugin::create(const InstanceOptions& options) const {
    std::unique_ptr<TwoExportInstance> instance(new TwoExportInstance(library_, options));
    instance->record_ = instance->createRecord<host_protocol::two_export::ModuleRecord>(
        "makeModule", [&](host_protocol::HostCallback callback) {
            // Index 0 and kind 1 are the only arguments for which makeModule answers a record. The
            // by-reference capture of options is used only while create runs.
            return makeModule_(0, 1, callback, options.hostData);
        });
    return instance;
}

TwoExportInstance::~TwoExportInstance() {
    closeIfOpen();
}

intptr_t TwoExportInstance::dispatchToRecord(int32_t opcode, int32_t index, int32_t value,
                                             void* ptr, float opt) {
    // Pointer-wide answer, because opcode 13 returns an address.
    return record_->dispatcher(record_, opcode, index, value, ptr, opt);
}

void TwoExportInstance::deliverToRecord(const host_protocol::ModuleEvent& event) {
    host_protocol::ModuleEvent copy = event;
    // The handler receives the instance pointer, not the record.
    record_->eventHandler(record_->instance, &copy);
}

void TwoExportInstance::runBlock(int32_t start, int32_t count) {
    // process is read again for each block because it is the one record field that may change
    // after creation.
    record_->process(record_->instance, start, count);
}

}  // namespace host
