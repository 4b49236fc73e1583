// Links between an asset and the beneficiaries of its trust.
#include <fmt/format.h>

#include <algorithm>

#include "records_fixture.hpp"

namespace vellacorde::records_test {
namespace {

// Each test starts from one trust holding an asset and two beneficiaries, with no links between
// them.
class AssetLinks : public RecordsTest {
protected:
  std::string trust_id, asset, b1, b2;
  void SetUp() override {
    RecordsTest::SetUp();
    trust_id = trust();
    asset = add("asset", trust_id, "House", {{"type", "real_estate"}});
    b1 = add("beneficiary", trust_id, "One");
    b2 = add("beneficiary", trust_id, "Two");
  }
  // Hands back the raw reply, so a test can compare it with "null" on success or with the "ERR: "
  // text on refusal.
  std::string set(const Json &ids) {
    return t.call("set_asset_beneficiaries", {{"assetId", asset}, {"beneficiaryIds", ids}});
  }
  // The ids in sorted order: the listing follows the table's key, not the order given.
  Json linked() {
    auto ids = t.call_json("get_asset_beneficiaries", {{"assetId", asset}})
                   .get<std::vector<std::string>>();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  Json sorted(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

TEST_F(AssetLinks, ReplaceTheWholeSet) {
  EXPECT_EQ(t.call("get_asset_beneficiaries", {{"assetId", asset}}), "[]");
  // Reading the links of an unknown asset gives an empty list, while setting them is an error.
  EXPECT_EQ(t.call("get_asset_beneficiaries", {{"assetId", "none"}}), "[]");

  // b1 is given twice: three ids go in without an error and two links are stored.
  EXPECT_EQ(set({b1, b2, b1}), "null");
  EXPECT_EQ(linked(), sorted({b1, b2}));
  // The link row carries the trust's id too, though the call names just the asset and the
  // beneficiaries.
  EXPECT_EQ(raw("SELECT trust_id FROM asset_beneficiaries WHERE beneficiary_id = ?1", b2),
            trust_id);
  EXPECT_EQ(set({b2}), "null");
  EXPECT_EQ(linked(), Json({b2}));
  EXPECT_EQ(set(Json::array()), "null");
  EXPECT_EQ(linked(), Json::array());

  // Links write no audit record and leave the trust's stamp alone.
  auto audits = audit_count(trust_id);
  auto stamp = raw("SELECT updated_at FROM trusts WHERE id = ?1", trust_id);
  set({b1});
  EXPECT_EQ(audit_count(trust_id), audits);
  EXPECT_EQ(raw("SELECT updated_at FROM trusts WHERE id = ?1", trust_id), stamp);
}

TEST_F(AssetLinks, UnknownAssetChangesNothing) {
  set({b1});
  EXPECT_EQ(t.call("set_asset_beneficiaries", {{"assetId", "none"}, {"beneficiaryIds", {b2}}}),
            "ERR: Query returned no rows");
  // Counted over the whole table: 1 means that b1's link survived and that none was written for
  // b2.
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_beneficiaries"), 1);
}

TEST_F(AssetLinks, AFailedLinkLeavesTheOldSet) {
  set({b1});
  // The valid b2 stands before the bad id, so a link already written for it has to be undone as
  // well.
  EXPECT_EQ(set({b2, "no-such-beneficiary"}), "ERR: FOREIGN KEY constraint failed");
  EXPECT_FALSE(t.conn().in_transaction());
  EXPECT_EQ(linked(), Json({b1}));
}

TEST_F(AssetLinks, ABeneficiaryOfAnotherTrustIsRefused) {
  auto other = trust("Other");
  auto stranger = add("beneficiary", other, "Stranger");
  set({b1});
  EXPECT_EQ(set({b2, stranger}), fmt::format("ERR: Beneficiary {} belongs to another trust than "
                                             "asset {}",
                                             stranger, asset));
  EXPECT_EQ(linked(), Json({b1}));
  // With no cross-trust link, either trust can be deleted.
  EXPECT_EQ(t.call("delete_trust", {{"id", other}}), "null");
}

TEST_F(AssetLinks, AFailedCommitLeavesTheOldSet) {
  set({b1});
  // A deferred foreign key is checked at COMMIT, not when the parent row is deleted, so here the
  // replacement fails at its very last step.
  t.exec("CREATE TABLE pinned (a TEXT, b TEXT, FOREIGN KEY (a, b) REFERENCES "
         "asset_beneficiaries(asset_id, beneficiary_id) DEFERRABLE INITIALLY DEFERRED)");
  // This row needs the link between the asset and b1, which replacing the set with b2 takes away.
  t.exec(fmt::format("INSERT INTO pinned VALUES ('{}', '{}')", asset, b1));
  EXPECT_EQ(set({b2}), "ERR: FOREIGN KEY constraint failed");
  // SQLite keeps the transaction open when a COMMIT fails on a deferred key, so it must have been
  // rolled back explicitly.
  EXPECT_FALSE(t.conn().in_transaction());
  EXPECT_EQ(linked(), Json({b1}));
}

} // namespace
} // namespace vellacorde::records_test
