// The insight rule library of the overview: figures gathered across sheets (amounts in
// 万元 with one decimal) turned into owner-level statements. Every rule fires on a
// computed condition, says what it means in plain numbers, always carries an action and
// names its basis, so a finding can be traced back to the sheet it came from.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hj::dash::insights {

struct Ledger {
    long long rows = 0;
    double revenue = 0, cogs = 0, gross = 0;  // 万元
    double gross_rate = 0;                    // %, two decimals
    long long loss_orders = 0;
    double loss_rate = 0;  // %, one decimal
};

struct CustomerEntry {
    std::string name;
    double sales = 0, gp = 0;  // 万元
    double rate = 0;           // %, one decimal
    long long orders = 0;
};

struct ArEntry {
    std::string name;
    double net = 0, d21 = 0, credit = 0;  // 万元
    long long times = 0;
};

struct InventoryEntry {
    double amt = 0, d60plus = 0;  // 万元
};

struct SupplierEntry {
    std::string name;
    double amt = 0;  // 万元
};

struct KpiEntry {
    std::string label;
    double value = 0;
};

struct Data {
    std::string period = "本期";
    Ledger ledger;
    std::vector<CustomerEntry> cust_top;   // positive gross profit, highest first, at most 30
    std::vector<CustomerEntry> cust_loss;  // negative gross profit, smallest losses first, at most 30
    std::optional<double> top10;           // whole per cent; none without customer sales
    std::vector<ArEntry> ar;
    std::vector<InventoryEntry> inventory;
    std::vector<SupplierEntry> dom_suppliers;  // the 20 largest
    std::vector<KpiEntry> kpis;
};

struct Insight {
    std::string sev;  // "red" or "yellow"
    std::string topic, headline, detail, action, basis;
    std::string impact;  // may be empty
};

// An entity found in several of the customer, supplier and receivables lists.
struct Linked {
    std::string display;
    std::optional<CustomerEntry> customer;
    std::optional<SupplierEntry> supplier;
    std::optional<ArEntry> debtor;
};

// Entities across the customer (top and loss), domestic supplier and receivables lists,
// matched by their entity key, in order of first appearance.
std::vector<Linked> link(const Data& d);
// Those in all three lists, by supplier amount descending (ties in link order).
std::vector<Linked> three_way(const std::vector<Linked>& linked);

// Every insight that fires, red before yellow, rule order kept within a severity.
std::vector<Insight> rules(const Data& d);

// "—" for nothing; at least 10,000 万 as 亿 with two decimals; else whole 万.
std::string amount_text(std::optional<double> wan);
// The larger of 2 and 100 ÷ rate rounded; nothing for a rate of 0 or below.
std::optional<long long> every_n(double rate);
// part ÷ whole × 100 rounded; nothing when whole is 0.
std::optional<double> share(double part, double whole);
// A figure as the data map holds it: shortest form, at least one decimal ("12.5", "12.0").
std::string figure(double v);

}  // namespace hj::dash::insights
