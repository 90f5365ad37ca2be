-- A few rows of their own for every area of the local demo, among the four demo accounts: a second
-- space and community, a group, stories, products, properties, charity items, job seekers and
-- marriage profiles. Their pictures are local: seed-demo-media makes them and points these rows
-- at them. It runs before the demo posts' file and leans on nothing of it. Safe to run again;
-- the stories are renewed on each run.

insert into public.follows (follower_id, following_id)
values ('d0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000003'),
       ('d0000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000001'),
       ('d0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000004'),
       ('d0000000-0000-4000-8000-000000000004', 'd0000000-0000-4000-8000-000000000002')
on conflict (follower_id, following_id) do nothing;

-- A second space and community, each with members and followers among the demo accounts.
insert into public.spaces (id, owner_id, name, avatar_url, post_permission)
values ('e0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000003',
        'مطبخ البيت', null, 'members')
on conflict (id) do nothing;
insert into public.space_followers (space_id, follower_id)
values ('e0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001'),
       ('e0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000002')
on conflict (space_id, follower_id) do nothing;
insert into public.communities (id, owner_id, name, avatar_url)
values ('c0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000004',
        'نادي الرياضيات', null)
on conflict (id) do nothing;
insert into public.community_members (community_id, user_id, role)
values ('c0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000004', 'admin'),
       ('c0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000001', 'member'),
       ('c0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000002', 'member')
on conflict (community_id, user_id) do nothing;

-- A group of the four.
insert into public.groups_chat (id, name, description, owner_id, privacy, last_activity_at)
values ('a0000000-0000-4000-8000-000000000001', 'أصدقاء هالفيو', 'مجموعة الحسابات التجريبية',
        'd0000000-0000-4000-8000-000000000001', 'public', now())
on conflict (id) do nothing;
insert into public.group_members (group_id, user_id, role)
values ('a0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001', 'owner'),
       ('a0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002', 'member'),
       ('a0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000003', 'member'),
       ('a0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000004', 'member')
on conflict (group_id, user_id) do nothing;

-- Stories of the day: renewed on every run, so the bar is never empty.
insert into public.stories (id, user_id, type, text, bg_color, created_at, expires_at)
values ('b0000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002', 'text',
        'صباح الخير من عمّان ☀️', '#1565C0', now(), now() + interval '24 hours'),
       ('b0000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000003', 'text',
        'وصفة اليوم: كسكس بالخضار', '#2E7D32', now(), now() + interval '24 hours'),
       ('b0000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000004', 'text',
        'مسألة اليوم: ما مجموع الأعداد من ١ إلى ١٠٠؟', '#6A1B9A', now(),
        now() + interval '24 hours')
on conflict (id) do update
    set created_at = excluded.created_at, expires_at = excluded.expires_at;

-- The market: a few products of each account.
insert into public.marketplace_products (id, user_id, title, description, price, currency, city,
                                         country, condition, is_negotiable)
values ('a1000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
        'حاسوب محمول بحالة ممتازة', 'ذاكرة ١٦ جيجابايت وقرص ٥١٢، استعمال خفيف لمدة سنة.', 4500,
        'MAD', 'الدار البيضاء', 'Morocco', 'used', true),
       ('a1000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000003',
        'طقم أواني طبخ جديد', 'طقم من عشر قطع لم يستعمل، في علبته الأصلية.', 800, 'MAD',
        'الرباط', 'Morocco', 'new', false),
       ('a1000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000004',
        'دراجة هوائية للكبار', 'دراجة جبلية ٢١ سرعة، تحتاج صيانة بسيطة للفرامل.', 1200, 'MAD',
        'مراكش', 'Morocco', 'used', true),
       ('a1000000-0000-4000-8000-000000000004', 'd0000000-0000-4000-8000-000000000001',
        'مجموعة روايات عربية', 'عشرون رواية لكتاب عرب معاصرين، بحالة جيدة.', 300, 'MAD',
        'فاس', 'Morocco', 'used', false)
on conflict (id) do nothing;

-- Real estate.
insert into public.real_estate_properties (id, user_id, title, description, property_type,
                                           purpose, country, city, price, currency, area,
                                           bedrooms, bathrooms)
values ('a2000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
        'شقة مطلة على الحديقة', 'شقة في الطابق الثالث مع مصعد وموقف سيارة.', 'apartment', 'sale',
        'الأردن', 'عمّان', 95000, 'USD', 140, 3, 2),
       ('a2000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000003',
        'بيت تقليدي في المدينة القديمة', 'رياض مرمم بفناء داخلي ونافورة.', 'house', 'rent',
        'المغرب', 'الرباط', 900, 'USD', 220, 4, 3),
       ('a2000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000004',
        'محل تجاري في شارع رئيسي', 'محل بواجهة زجاجية قرب السوق المركزي.', 'shop', 'rent',
        'تونس', 'صفاقس', 450, 'USD', 60, 0, 1)
on conflict (id) do nothing;

-- Charity.
insert into public.charity_items (id, user_id, title, description, type, category, city, country)
values ('a3000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000001',
        'ملابس شتوية للأطفال', 'ملابس نظيفة لأعمار من ثلاث إلى ثماني سنوات.', 'donation', 'clothes',
        'القاهرة', 'مصر'),
       ('a3000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000004',
        'كتب مدرسية للمرحلة الإعدادية', 'نبحث عن كتب الرياضيات والعلوم لطلاب محتاجين.',
        'request', 'books', 'صفاقس', 'تونس'),
       ('a3000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000003',
        'كرسي متحرك', 'كرسي متحرك بحالة جيدة لمن يحتاجه مجاناً.', 'donation', 'other', 'الرباط',
        'المغرب')
on conflict (id) do nothing;

-- Job seekers.
insert into public.professional_profiles (id, user_id, full_name, job_title, bio, location_city,
                                          location_country, experience_years)
values ('a4000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002',
        'عمر خالد', 'مهندس برمجيات', 'خبرة في تطوير تطبيقات سطح المكتب وقواعد البيانات.', 'عمّان',
        'الأردن', 8),
       ('a4000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000003',
        'سارة يوسف', 'مصممة واجهات', 'تصميم واجهات وتجربة المستخدم للتطبيقات العربية.', 'الرباط',
        'المغرب', 4),
       ('a4000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000004',
        'يوسف مراد', 'مدرس رياضيات', 'تدريس المرحلة الثانوية ودروس خصوصية.', 'صفاقس', 'تونس', 12)
on conflict (id) do nothing;

-- Marriage profiles.
insert into public.marriage_profiles (id, user_id, name, gender, age, city, country, profession,
                                      description, goal)
values ('a5000000-0000-4000-8000-000000000001', 'd0000000-0000-4000-8000-000000000002', 'عمر',
        'male', 32, 'عمّان', 'الأردن', 'مهندس', 'هادئ ومحب للقراءة والسفر.', 'marriage'),
       ('a5000000-0000-4000-8000-000000000002', 'd0000000-0000-4000-8000-000000000003', 'سارة',
        'female', 27, 'الرباط', 'المغرب', 'مصممة', 'أحب الطبخ والفن والعائلة.', 'marriage'),
       ('a5000000-0000-4000-8000-000000000003', 'd0000000-0000-4000-8000-000000000004', 'يوسف',
        'male', 35, 'صفاقس', 'تونس', 'مدرس', 'جاد وملتزم ويحب الرياضة.', 'engagement')
on conflict (id) do nothing;
