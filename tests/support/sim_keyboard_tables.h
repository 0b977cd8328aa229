// The shipped device tables with the simulator's keyboard ids in the keyboard rows, as the test
// build of the program has them: the shipped rows carry ids 0 and find no keyboard.
#pragma once

#include <utility>
#include <vector>

#include "shell/DeviceTables.h"
#include "sim/models/Models.h"

inline void InstallSimulatedKeyboardTables(std::vector<shell::DeviceLayoutRow> layouts = shell::DeviceLayoutTable())
{
    std::vector<DeviceRecord> rows = shell::HidMatchTable();
    for (int row : {0, 1, 2, 3}) {
        rows[row].VendorId = sim::models::kKeyboardVendor;
        rows[row].ProductId = row < 2 ? sim::models::kKeyboardCableProduct : sim::models::kKeyboardReceiverProduct;
    }
    std::vector<shell::DeviceOptionRow> options = shell::DeviceOptionTable();
    options[1].VendorId = sim::models::kKeyboardVendor;
    options[1].ProductId = sim::models::kKeyboardCableProduct;
    shell::InstallDeviceTables(std::move(rows), std::move(options), std::move(layouts));
}
