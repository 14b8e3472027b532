/*
 * Drives the simulated ProximitySensor and records, through a UIDevice notification observer, each
 * proximity state the device reports. Sensor and device are shared by every test, so TearDown
 * turns monitoring off and puts the sensor back to present and not close.
 */
#include "platform/media/ProximitySensor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIDevice.h"

#include <gtest/gtest.h>

namespace {

class ProximitySensorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NotificationCenter::defaultCenter().addObserver(observer, UIDeviceProximityStateDidChangeNotification,
                                                        [this](const Notification& n) {
                                                            EXPECT_EQ(n.object, &device);
                                                            // The state is read from the device when the
                                                            // notification arrives, so each entry is what it
                                                            // reports after the change.
                                                            states.push_back(device.proximityState());
                                                        });
    }
    void TearDown() override
    {
        device.setProximityMonitoringEnabled(false);
        ProximitySensor::setClose(false);
        ProximitySensor::setPresent(true);
    }

    UIDevice& device = UIDevice::currentDevice();
    std::shared_ptr<int> observer = std::make_shared<int>();
    std::vector<bool> states;
};

TEST_F(ProximitySensorTest, ReportsChangesWhileMonitoring)
{
    ProximitySensor::setClose(true);
    EXPECT_FALSE(device.proximityState()) << "not monitoring";
    device.setProximityMonitoringEnabled(true);
    EXPECT_TRUE(device.proximityState());
    ProximitySensor::setClose(false);
    ProximitySensor::setClose(false);
    ProximitySensor::setClose(true);
    device.setProximityMonitoringEnabled(false);
    // Enabling gives true, the first setClose(false) gives false, the repeated one gives nothing,
    // then true, and disabling gives false.
    EXPECT_EQ(states, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ProximitySensorTest, PhoneWithoutSensorNeverMonitors)
{
    ProximitySensor::setPresent(false);
    device.setProximityMonitoringEnabled(true);
    EXPECT_FALSE(device.isProximityMonitoringEnabled());
    ProximitySensor::setClose(true);
    EXPECT_TRUE(states.empty());
}

} // namespace
