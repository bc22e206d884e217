// Tarvo runtime micro-benchmarks: variable lookup in call-stack items of growing
// size (which must stay flat, the items being hash indexed) and the copy, conversion
// and cast-assignment costs of script values of each kind.
//
// Run: ./build/bench/bench/tarvo_bench [--benchmark_min_time=0.05] [--benchmark_filter=Item]
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kelCallStackItem.h"
#include "kelHandle.h"
#include "kelInterpreterType.h"
#include "kelInterpreterValue.h"

namespace {

typedef kelHandle<kelInterpreterValue> ValueHandle;
typedef kelHandle<kelCallStackItem> ItemHandle;

// Probes cycle through a power-of-two table so the index step is a mask.
const std::size_t kProbeCount = 256;

// Fills `item` with int variables named prefix + "0", prefix + "1", ... like array elements.
void FillItem(kelCallStackItem& item, std::size_t count, const std::string& prefix)
{
    for (std::size_t i = 0; i < count; ++i)
        item.AddNewVariable(prefix + std::to_string(i), ValueHandle(new kelInterpreterValue(static_cast<int>(i))));
}

// Names of variables spread evenly over `count` of them, built before any timing.
std::vector<std::string> SpreadProbes(std::size_t count, const std::string& prefix)
{
    std::vector<std::string> probes;
    probes.reserve(kProbeCount);
    for (std::size_t i = 0; i < kProbeCount; ++i)
        probes.push_back(prefix + std::to_string(i * count / kProbeCount));
    return probes;
}

// An item of state.range(0) variables, plus the probe names to look up in it.
struct LookupFixture
{
    explicit LookupFixture(std::size_t count) : item("array"), probes(SpreadProbes(count, ""))
    {
        FillItem(item, count, "");
    }
    kelCallStackItem item;
    std::vector<std::string> probes;
};

// An object of state.range(0) own members whose probed names all live in a base object.
struct BaseLookupFixture
{
    explicit BaseLookupFixture(std::size_t count)
        : derived("Derived"), base(new kelCallStackItem("Base")), probes(SpreadProbes(count, "base"))
    {
        FillItem(derived, count, "");
        FillItem(*base, count, "base");
        derived.AddBaseObject(base);
    }
    kelCallStackItem derived;
    ItemHandle base;
    std::vector<std::string> probes;
};

// Sample values of each kind; numeric text so that conversions to numbers do real work.
typedef kelInterpreterValue (*ValueFactory)();

kelInterpreterValue MakeInt() { return kelInterpreterValue(42); }
kelInterpreterValue MakeDouble() { return kelInterpreterValue(3.75); }
kelInterpreterValue MakeBool() { return kelInterpreterValue(true); }
kelInterpreterValue MakeChar() { return kelInterpreterValue('x'); }
kelInterpreterValue MakeString() { return kelInterpreterValue(std::string("12345")); }

kelInterpreterValue MakeObject()
{
    kelInterpreterValue value(kelInterpreterType(TYPE_OBJECT, 0, false, "Point"));
    kelCallStackItem* item = value.GetObjectCallStackItem()->GetPtr();
    item->SetUserName("Point");
    item->AddNewVariable("x", ValueHandle(new kelInterpreterValue(1)));
    item->AddNewVariable("y", ValueHandle(new kelInterpreterValue(2)));
    return value;
}

kelInterpreterValue MakeArray()
{
    kelInterpreterValue value{kelInterpreterType(TYPE_ARRAY)};
    FillItem(*value.GetObjectCallStackItem()->GetPtr(), 4, "");
    return value;
}

}  // namespace

// Item lookup: a hit among own variables, by handle, by pointer and as an existence test.
static void BM_ItemGetValueForVariable(benchmark::State& state)
{
    const LookupFixture fixture(static_cast<std::size_t>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        ValueHandle value = fixture.item.GetValueForVariable(fixture.probes[next++ & (kProbeCount - 1)]);
        benchmark::DoNotOptimize(value);
    }
}

static void BM_ItemFindValue(benchmark::State& state)
{
    const LookupFixture fixture(static_cast<std::size_t>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.item.FindValue(fixture.probes[next++ & (kProbeCount - 1)]));
}

static void BM_ItemExistsVariable(benchmark::State& state)
{
    const LookupFixture fixture(static_cast<std::size_t>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.item.ExistsVariable(fixture.probes[next++ & (kProbeCount - 1)]));
}

// Item lookup that misses the object's own members and is found in its base object.
static void BM_ItemFindValueInBase(benchmark::State& state)
{
    const BaseLookupFixture fixture(static_cast<std::size_t>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.derived.FindValue(fixture.probes[next++ & (kProbeCount - 1)]));
}

BENCHMARK(BM_ItemGetValueForVariable)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ItemFindValue)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ItemExistsVariable)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ItemFindValueInBase)->Arg(10)->Arg(1000)->Arg(100000);

// Value copy: construction of a copy (and its destruction) and assignment over a value of the same kind.
static void BM_ValueCopyConstruct(benchmark::State& state, ValueFactory make)
{
    const kelInterpreterValue source = make();
    for (auto _ : state) {
        kelInterpreterValue copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

static void BM_ValueAssign(benchmark::State& state, ValueFactory make)
{
    const kelInterpreterValue source = make();
    kelInterpreterValue target = make();
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}

// Value conversion: the int, double and text readings of each kind.
static void BM_ValueGetInt(benchmark::State& state, ValueFactory make)
{
    const kelInterpreterValue value = make();
    for (auto _ : state)
        benchmark::DoNotOptimize(value.GetInt());
}

static void BM_ValueGetDouble(benchmark::State& state, ValueFactory make)
{
    const kelInterpreterValue value = make();
    for (auto _ : state)
        benchmark::DoNotOptimize(value.GetDouble());
}

static void BM_ValueGetString(benchmark::State& state, ValueFactory make)
{
    const kelInterpreterValue value = make();
    for (auto _ : state)
        benchmark::DoNotOptimize(value.GetString());
}

#define TARVO_BENCH_EACH_KIND(fn)                   \
    BENCHMARK_CAPTURE(fn, int, &MakeInt);           \
    BENCHMARK_CAPTURE(fn, double, &MakeDouble);     \
    BENCHMARK_CAPTURE(fn, bool, &MakeBool);         \
    BENCHMARK_CAPTURE(fn, char, &MakeChar);         \
    BENCHMARK_CAPTURE(fn, string, &MakeString);     \
    BENCHMARK_CAPTURE(fn, object, &MakeObject);     \
    BENCHMARK_CAPTURE(fn, array, &MakeArray)

TARVO_BENCH_EACH_KIND(BM_ValueCopyConstruct);
TARVO_BENCH_EACH_KIND(BM_ValueAssign);
TARVO_BENCH_EACH_KIND(BM_ValueGetInt);
TARVO_BENCH_EACH_KIND(BM_ValueGetDouble);
TARVO_BENCH_EACH_KIND(BM_ValueGetString);

// Cast-assignment: the source converted to the target's kind and stored in it.
static void BM_ValueCastAndAssign(benchmark::State& state, ValueFactory makeTarget, ValueFactory makeSource)
{
    kelInterpreterValue target = makeTarget();
    const kelInterpreterValue source = makeSource();
    if (!target.CastAndAssign(source)) {
        state.SkipWithError("CastAndAssign refused the conversion");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(target.CastAndAssign(source));
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_ValueCastAndAssign, int_to_double, &MakeDouble, &MakeInt);
BENCHMARK_CAPTURE(BM_ValueCastAndAssign, double_to_int, &MakeInt, &MakeDouble);
BENCHMARK_CAPTURE(BM_ValueCastAndAssign, string_to_int, &MakeInt, &MakeString);
