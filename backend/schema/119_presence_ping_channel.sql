-- Presence pings travel on the private channel "presence" (topic "realtime:presence", joined
-- with private: true). Only signed-in users may read or send there, and the server stamps
-- every broadcast with its verified sender ("sender_id"), so a ping cannot speak for
-- someone else.
create policy presence_pings_read on realtime.messages for select to authenticated
    using (realtime.topic() = 'presence' and extension = 'broadcast');
create policy presence_pings_send on realtime.messages for insert to authenticated
    with check (realtime.topic() = 'presence' and extension = 'broadcast');
