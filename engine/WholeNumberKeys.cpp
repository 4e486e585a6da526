#include "WholeNumberKeys.h"

#include <algorithm>
#include <string_view>

#include "XStringPair.h"
#include "XText.h"
#include "XVector.h"

bool WholeNumberKeys::Serves()
{
    if (!m_built || m_version != m_cache.Version())
        Build();
    return m_serves;
}

bool WholeNumberKeys::Contains(long long number) const
{
    return std::binary_search(m_numbers.begin(), m_numbers.end(), number);
}

void WholeNumberKeys::Build()
{
    m_built = true;
    m_version = m_cache.Version();
    m_numbers.clear();
    m_serves = true;
    for (int i = 0; i < m_cache.Count(); ++i) {
        const auto* pair = static_cast<const XStringPair*>(m_cache.At(i));
        long long number = 0;
        if (!XParseWholeNumber(std::string_view(pair->key.Buffer(), static_cast<size_t>(pair->key.Length())),
                               number)) {
            m_serves = false;
            m_numbers.clear();
            return;
        }
        m_numbers.push_back(number);
    }
    std::sort(m_numbers.begin(), m_numbers.end());
}
