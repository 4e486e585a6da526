/*
 * Checks how ParamKey objects get their ids and how they are found by name, along with the list of
 * hidden parameter types. Ids follow construction order, and when two objects share a name the
 * lookup returns the earlier one.
 */
#include "ParamKeys.h"
#include "SharedConstants.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "QtTestText.h"

namespace {

TEST(ParamKey, SecondObjectOfANameTakesTheNextIdButIsNotRegistered)
{
    // The objects of this file were built in list order, so the second help
    // object directly follows path.
    EXPECT_EQ(Key::HelpSwitch.id(), Key::Path.id() + 1);
    EXPECT_EQ(Key::All.id(), Key::HelpSwitch.id() + 1);
    const ParamKey* registered = ParamKey::registered(QStringLiteral("help"));
    ASSERT_NE(registered, nullptr);
    EXPECT_LT(registered->id(), Key::HelpSwitch.id());
    EXPECT_EQ(registered->name(), QStringLiteral("help"));
}

TEST(ParamKey, IdsRunWithoutGaps)
{
    // A key object built between these two raises the difference, so 121 has to change with it.
    EXPECT_EQ(Key::Logschema.id() - Key::Help.id(), 121);
    EXPECT_EQ(Key::Params.id(), Key::Help.id() + 1);
}

TEST(ParamKey, UsedAsItsName)
{
    // Binding to a QString reference exercises the key's implicit conversion to its name.
    const QString& name = Key::Pwdencode;
    EXPECT_EQ(name, QStringLiteral("pwdencode"));
    EXPECT_EQ(Key::False.name(), QStringLiteral("false"));
    EXPECT_EQ(ParamKey::registered(QStringLiteral("nosuchkey")), nullptr);
}

TEST(SharedConstants, HiddenTypesAreExactlyTheFour)
{
    // QStringList equality depends on order, so rearranging the four types fails as well.
    EXPECT_EQ(HiddenParamTypes, QStringList({QStringLiteral("label"), QStringLiteral("header"),
                                             QStringLiteral("switch"), QStringLiteral("hidden")}));
    EXPECT_FALSE(HiddenParamTypes.contains(ParamType::List));
    EXPECT_FALSE(HiddenParamTypes.contains(ParamType::Password));
}

} // namespace
