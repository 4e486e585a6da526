#pragma once

#include "MavoConfig.h"

#include <QString>

class ExpEngine;
class ParamItem;

// The application object of the Vesk bridge: the identity, the source
// parameters the host shows, the requirement sets of the connection and school
// groups, and the host requests (group tests, school and teacher lists) that
// the export engine answers.
class BridgeBase : public MavoConfig
{
    Q_OBJECT
public:
    BridgeBase();
    ~BridgeBase() override;

    int testGroup(const QString& group, QString& message) override;
    int loadBridgeList(const QString& paramkey) override;
    int loadDistrictList(const QString& paramkey) override;
    int loadSchoolList(const QString& paramkey) override;
    int loadYearList(const QString& paramkey) override;
    void applySchoolConfig(const QDomElement& school) override;

    ParamItem* addConnectionParam(const QString& paramkey, const QString& paramname,
                                  const QString& type, const QString& help,
                                  const QString& defaultValue);
    ParamItem* addSchoolParam(const QString& paramkey, const QString& paramname,
                              const QString& type, const QString& help,
                              const QString& defaultValue);

    // How the host shows a school: the name with the id in brackets, or the
    // id alone when the name is empty or the id itself.
    static QString displayName(const QString& id, const QString& name);

private:
    ExpEngine* engine() const;
    void declareSourceParams();
    void declareRequirements();
};
